#include "dsp/FastConvolution.h"

#include "dsp/TransportInputs.h"
#include "state/ZoneContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

DisposableBuffer::DisposableBuffer (Disposer* disposer, std::shared_ptr<AlignedBuffer<float, 16>> buffer) noexcept
    : m_disposer (disposer)
    , m_buffer (std::move (buffer))
{
}

DisposableBuffer::DisposableBuffer (int numFloats)
    : m_buffer (std::make_shared<AlignedBuffer<float, 16>> (numFloats))
{
}

DisposableBuffer::~DisposableBuffer()
{
    release();
}

void DisposableBuffer::swap (DisposableBuffer& other) noexcept
{
    std::swap (dirty, other.dirty);
    std::swap (m_disposer, other.m_disposer);
    std::swap (m_buffer, other.m_buffer);
}

void DisposableBuffer::release() noexcept
{
    if (m_buffer != nullptr && m_disposer != nullptr)
        m_disposer->disposeShared (std::exchange (m_buffer, {}));
    m_buffer.reset();
    dirty = false;
}

void DisposableBuffer::zero (int count) noexcept
{
    if (m_buffer != nullptr)
    {
        const int n = count < 0 ? m_buffer->size() : std::min (count, m_buffer->size());
        if (n > 0)
            std::memset (m_buffer->data(), 0, sizeof (float) * (size_t) n);
    }
    dirty = false;
}

//==============================================================================
FastConvolution::FastConvolution (const AudioNode* parent, const TransportInputs& transport, Disposer* disposer)
    : AudioNode (parent)
    , m_transport (transport)
    , m_disposer (disposer)
{
}

FastConvolution::~FastConvolution() = default;

bool FastConvolution::hasTail() const noexcept
{
    if (m_segmentCount <= 0)
        return false;
    if (m_input.dirty || m_overlap.dirty)
        return true;
    return std::any_of (m_partitions, m_partitions + m_segmentCount, [] (const Entry& p) { return p.dirty; });
}

void FastConvolution::clearBuffers() noexcept
{
    // A reset must be short at any block size (a whole plug-in of convolutions resets inside one block): nothing
    // but the input samples taken since the last block closed is zeroed. The spectra, the running sums and the
    // overlap count only while flagged and are written whole before they are flagged again, so dropping a flag is as
    // good as zeroing its buffer. The input is zeroed whatever its flag: tiny samples below the silence threshold
    // may linger in it, and the transform reads the whole of it.
    m_input.zero (m_inputEnd);
    m_inputEnd = 0;
    m_accumulator.dirty = false;
    m_nextAccumulator.dirty = false;
    m_nextTerms = 0;
    m_output.dirty = false;
    m_overlap.dirty = false;
    for (int i = 0; i < m_segmentCount; ++i)
        m_partitions[i].dirty = false;
    m_current = 0;
    m_fill = 0;
}

void FastConvolution::reset() noexcept
{
    clearBuffers();
    m_fadeMode = 0;
}

void FastConvolution::adoptRing (std::shared_ptr<ConvolutionPartitions> ring) noexcept
{
    m_ring = std::move (ring);
    m_partitions = m_ring != nullptr ? m_ring->data() : nullptr;
    m_ringSize = m_ring != nullptr ? m_ring->size() : 0;
}

void FastConvolution::dropRing (const SegmentedImpulseResponse* boundFor) noexcept
{
    if (m_ring == nullptr)
        return;
    // A ring at rest is clean: whoever takes it next starts from silence. Only the ring positions can be flagged.
    m_ring->clearFlags (0, m_segmentCount);
    if (boundFor == nullptr || ! boundFor->returnPartitions (m_ring))
    {
        if (m_disposer != nullptr)
            m_disposer->disposeShared (std::shared_ptr<void> (std::move (m_ring)));
        m_ring.reset();
    }
    adoptRing (nullptr);
    m_segmentCount = 0;
}

void FastConvolution::clearImpulseResponse() noexcept
{
    // The ring goes back to the response, which a later binding finds whole; when it cannot take it, it is disposed.
    dropRing (m_response);
    m_response = nullptr;
    m_fft = nullptr;
    m_blockSize = m_fftSize = m_segmentCount = 0;
    m_current = 0;
}

void FastConvolution::startFade (bool fadeOutFirst) noexcept
{
    if (m_fadeMode != 0 && fadeOutFirst)
        return;
    if (! fadeOutFirst)
    {
        clearBuffers();
        m_fadeMode = 2;
    }
    else
    {
        m_fadeMode = 1;
    }
    const auto length = (int) std::round (m_transport.sampleRate * 0.003);
    m_fadeLength = m_fadeRemaining = std::max (1, length);
}

void FastConvolution::rebindRing (const SegmentedImpulseResponse& response, int wanted) noexcept
{
    const int count = m_segmentCount;
    if (wanted > m_ringSize)
    {
        // More positions than the held ring has: move into the response's own ring, when it is there, by swapping
        // the held entries into its first places (ring order and flags kept). The ring given up then holds only
        // clean entries.
        auto larger = response.takePartitions();
        if (larger != nullptr && larger->size() > m_ringSize && larger->getFftSize() == m_fftSize)
        {
            auto* into = larger->data();
            for (int i = 0; i < count; ++i)
                std::swap (into[i], m_partitions[i]);
            const auto* previous = m_response;
            m_segmentCount = 0; // nothing is flagged in it any more
            dropRing (previous);
            adoptRing (std::move (larger));
        }
        else if (larger != nullptr && ! response.returnPartitions (larger))
        {
            if (m_disposer != nullptr)
                m_disposer->disposeShared (std::shared_ptr<void> (std::move (larger)));
        }
    }

    const int segments = std::min (wanted, m_ringSize);
    if (segments > count)
    {
        // The new, clean entries become the oldest ring positions, right after the current one.
        if (count > 0 && m_current < count - 1)
            std::rotate (m_partitions + m_current + 1, m_partitions + count, m_partitions + segments);
    }
    else if (segments < count)
    {
        // Keep the most recent spectra in ring order, the newest last; the others leave the ring clean.
        std::rotate (m_partitions, m_partitions + (m_current + 1 - segments + count) % count, m_partitions + count);
        m_ring->clearFlags (segments, count);
        m_current = segments - 1;
    }
    m_segmentCount = segments;
}

void FastConvolution::setImpulseResponse (const SegmentedImpulseResponse* response) noexcept
{
    if (response == nullptr)
    {
        clearImpulseResponse();
        return;
    }

    const int previousBlock = m_ring != nullptr ? m_blockSize : 0;
    const auto* previous = m_response;
    const int block = response->getSegmentLength();
    const int wanted = std::min (response->getNumSegments(), maxPartitions);

    m_fft = &response->getFft();
    m_blockSize = block;
    m_fftSize = response->getFftSize();

    if (block != previousBlock)
    {
        // Spectra of another transform size: the past input and the sums are dropped, and the tail stops. The ring
        // changes hands whole.
        dropRing (previous);
        adoptRing (response->takePartitions()); // none when it was handed over before: then it stays silent
        m_segmentCount = std::min (wanted, m_ringSize);
        m_current = 0;
        m_accumulator.dirty = false;
        m_nextAccumulator.dirty = false;
        m_nextTerms = 0;
    }
    else
    {
        rebindRing (*response, wanted);
    }
    m_response = response;

    const int segments = m_segmentCount;
    if (segments == 0)
    {
        m_current = 0;
        return;
    }
    m_current = std::min (m_current, segments - 1);

    if (m_fill >= block)
    {
        m_current = (m_current + 1) % segments;
        m_partitions[m_current].dirty = false;
        m_overlap.dirty = false;
        m_input.zero (m_inputEnd);
        m_inputEnd = 0;
        m_fill = 0;
    }

    // A longer block reads the overlap further: what the shorter one left there is silence. (The input is zero past
    // the samples taken, the output is written whole by every pass before it is read, and the sums were dropped.)
    if (previousBlock < block && m_overlap.dirty)
        std::memset (m_overlap.data() + previousBlock, 0, sizeof (float) * (size_t) (block - previousBlock));
}

void FastConvolution::closeBlock() noexcept
{
    const int B = m_blockSize;
    if (m_output.dirty)
        std::memcpy (m_overlap.data(), m_output.data() + B, sizeof (float) * (size_t) B);
    m_overlap.dirty = m_output.dirty;
    m_input.zero (m_inputEnd);
    m_inputEnd = 0;
    m_fill = 0;
    m_current = (m_current + 1) % m_segmentCount;
    m_partitions[m_current].dirty = false;
}

void FastConvolution::process (float* samples, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, 512);
    if (m_response == nullptr || m_segmentCount <= 0 || m_fft == nullptr)
    {
        std::fill_n (samples, n, 0.0f);
        return;
    }

    const int B = m_blockSize;
    const int N = m_fftSize;
    const int P = m_segmentCount;
    int taken = 0;
    while (taken < n)
    {
        int m = std::min (n - taken, B - m_fill);
        if (m_fadeMode == 1)
            m = std::min (m, m_fadeRemaining);
        float* pass = samples + taken;

        if (m_fadeMode == 2)
        {
            for (int k = 0; k < m; ++k)
            {
                const float o = std::clamp (1.0f - (float) (m_fadeRemaining - k) / (float) m_fadeLength, 0.0f, 1.0f);
                pass[k] *= (3.0f - 2.0f * o) * o * o;
            }
            m_fadeRemaining -= m;
            if (m_fadeRemaining < 1)
                m_fadeMode = 0;
        }

        float* input = m_input.data();
        for (int k = 0; k < m; ++k)
        {
            input[m_fill + k] = pass[k];
            if (std::abs (pass[k]) > 1.0e-6f)
                m_input.dirty = true;
        }
        m_inputEnd = std::max (m_inputEnd, m_fill + m);
        auto& currentPartition = m_partitions[m_current];
        if (m_input.dirty)
        {
            m_fft->forward (input, currentPartition.spectrum.data());
            currentPartition.dirty = true;
        }

        if (m_fill == 0)
        {
            // The older partitions' sum: the terms of the second-newest partition and older ones were formed over
            // the previous block's passes (all of them here after a reset or a new binding), the newest finished
            // partition's term is added now.
            addOlderTerms (P - 2, (m_current - 1 + P) % P);
            m_accumulator.swap (m_nextAccumulator);
            m_nextAccumulator.dirty = false;
            m_nextTerms = 0;
            if (P > 1)
                if (const auto& newest = m_partitions[(m_current - 1 + P) % P]; newest.dirty)
                    addTerm (m_accumulator, 1, newest.spectrum.data());
        }

        bool unchanged = false;
        if (m_accumulator.dirty)
        {
            std::memcpy (m_output.data(), m_accumulator.data(), sizeof (float) * (size_t) N);
            m_output.dirty = true;
            if (currentPartition.dirty)
                m_fft->multiplySpectra (m_response->getSegment (0).spectrum.get(),
                                        currentPartition.spectrum.data(),
                                        m_output.data(),
                                        FftPffft::unordered);
        }
        else if (currentPartition.dirty)
        {
            m_output.zero (N);
            m_fft->multiplySpectra (m_response->getSegment (0).spectrum.get(),
                                    currentPartition.spectrum.data(),
                                    m_output.data(),
                                    FftPffft::unordered);
            m_output.dirty = true;
        }
        else
        {
            m_output.dirty = false;
            unchanged = ! m_overlap.dirty;
        }

        if (m_output.dirty)
        {
            m_fft->inverse (m_output.data(), m_output.data());
            m_fft->scale (m_output.data(), m_output.data());
        }

        if (! unchanged)
        {
            const float* output = m_output.data() + m_fill;
            const float* overlap = m_overlap.data() + m_fill;
            if (m_output.dirty && m_overlap.dirty)
                for (int k = 0; k < m; ++k)
                    pass[k] = output[k] + overlap[k];
            else
                std::copy_n (m_output.dirty ? output : overlap, m, pass);
        }

        bool restarted = false;
        if (m_fadeMode == 1)
        {
            for (int k = 0; k < m; ++k)
            {
                const float t = std::clamp ((float) (m_fadeRemaining - k) / (float) m_fadeLength, 0.0f, 1.0f);
                pass[k] *= (3.0f - 2.0f * t) * t * t;
            }
            m_fadeRemaining -= m;
            if (m_fadeRemaining < 1)
            {
                reset();
                m_fadeMode = 2;
                m_fadeRemaining = m_fadeLength;
                restarted = true;
            }
        }

        taken += m;
        if (restarted)
            continue; // the block starts over from the cleared state

        m_fill += m;
        // The next block's older terms, spread over this block's passes in proportion to the samples taken: a
        // response of hundreds of partitions costs every pass a share rather than one pass in a block all of them.
        addOlderTerms ((int) (((juce::int64) std::max (0, P - 2) * m_fill + B - 1) / B), m_current);
        if (m_fill >= B)
            closeBlock();
    }
}

void FastConvolution::addOlderTerms (int count, int block) noexcept
{
    // Term i of the sum of the block after `block` (the ring position of its input) is partition k = i + 2 of the
    // response times the input spectrum k - 1 blocks before `block`.
    const int P = m_segmentCount;
    const int end = std::min (count, P - 2);
    for (; m_nextTerms < end; ++m_nextTerms)
    {
        const int k = m_nextTerms + 2;
        if (const auto& older = m_partitions[(block - (k - 1) + P) % P]; older.dirty)
            addTerm (m_nextAccumulator, k, older.spectrum.data());
    }
}

void FastConvolution::addTerm (DisposableBuffer& sum, int segment, const float* input) noexcept
{
    if (! sum.dirty)
        sum.zero (m_fftSize);
    m_fft->multiplySpectra (m_response->getSegment (segment).spectrum.get(), input, sum.data(), FftPffft::unordered);
    sum.dirty = true;
}
