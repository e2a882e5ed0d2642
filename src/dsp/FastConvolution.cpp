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

void FastConvolution::setScheduleSlot (int slot, int slots) noexcept
{
    m_slots = std::max (1, slots);
    m_slot = std::clamp (slot, 0, m_slots - 1);
}

void FastConvolution::playWarmTail (std::shared_ptr<const void> owner, const float* tail, int count) noexcept
{
    dropWarmTail();
    if (tail == nullptr || count <= 0)
        return;
    m_warmOwner = std::move (owner);
    m_warmTail = tail;
    m_warmRemaining = count;
}

void FastConvolution::dropWarmTail() noexcept
{
    m_warmRemaining = 0;
    m_warmTail = nullptr;
    if (m_warmOwner == nullptr)
        return;
    if (m_disposer != nullptr)
        m_disposer->disposeShared (std::const_pointer_cast<void> (std::move (m_warmOwner)));
    m_warmOwner.reset();
}

bool FastConvolution::hasTail() const noexcept
{
    if (m_segmentCount <= 0)
        return false;
    if (m_warmRemaining > 0)
        return true;
    if (m_input.dirty || m_overlap.dirty || m_accumulator.dirty || m_nextAccumulator.dirty)
        return true;
    if (m_tailInput[0].dirty || m_tailInput[1].dirty || m_tailSum.dirty || m_tailSumNext.dirty || m_tailNow.dirty
        || m_tailNext.dirty || m_tailOverlap.dirty)
        return true;
    const auto dirty = [] (const Entry& p) { return p.dirty; };
    const auto* head = m_headRing.data();
    return std::any_of (head, head + m_headCount, dirty)
           || std::any_of (m_partitions, m_partitions + m_segmentCount, dirty);
}

void FastConvolution::clearBuffers() noexcept
{
    // A reset must be short at any block size (a whole plug-in of convolutions resets inside one block): nothing
    // but the input samples taken since the last piece closed is zeroed. The spectra, the running sums, the outputs
    // and the overlaps count only while flagged and are written whole before they are flagged again, so dropping a
    // flag is as good as zeroing its buffer. The head's input is zeroed whatever its flag: tiny samples below the
    // silence threshold may linger in it, and the transform reads the whole of it. The tail's input blocks are
    // written whole before they are transformed.
    m_input.zero (m_inputEnd);
    m_inputEnd = 0;
    m_accumulator.dirty = false;
    m_nextAccumulator.dirty = false;
    m_nextTerms = 0;
    m_output.dirty = false;
    m_overlap.dirty = false;
    m_headRing.clearFlags (0, m_headCount);
    m_headCurrent = 0;
    m_fill = 0;

    forgetTail();
    m_tailFill = 0;
    m_tailInverted = false;
    m_tailTerms = 0;
    for (int i = 0; i < m_segmentCount; ++i)
        m_partitions[i].dirty = false;
    m_current = 0;
    dropWarmTail();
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
    dropWarmTail();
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

        // The head's pieces keep their length, but their count follows the block size: their past spectra and sums
        // are dropped too, while the piece being taken goes on.
        m_headRing.clearFlags (0, m_headCount);
        m_headCount = std::clamp (2 * block / headLength, 2, maxHeadPieces);
        m_headCurrent = 0;
        m_accumulator.dirty = false;
        m_nextAccumulator.dirty = false;
        m_nextTerms = 0;

        // The tail starts afresh with the piece being taken, aligned with it; what of the piece came before the
        // binding counts as silence there.
        forgetTail();
        m_tailInverted = false;
        m_tailTerms = 0;
        m_tailFill = m_fill;
        if (m_fill > 0)
        {
            std::memset (m_tailInput[m_tailFilling].data(), 0, sizeof (float) * (size_t) m_fill);
            m_tailInputExtent[m_tailFilling] = std::max (m_tailInputExtent[m_tailFilling], m_fill);
        }
    }
    else
    {
        rebindRing (*response, wanted);
    }
    m_response = response;

    if (m_segmentCount == 0)
        m_current = 0;
    else
        m_current = std::min (m_current, m_segmentCount - 1);
}

void FastConvolution::closeHeadPiece() noexcept
{
    if (m_output.dirty)
        std::memcpy (m_overlap.data(), m_output.data() + headLength, sizeof (float) * (size_t) headLength);
    m_overlap.dirty = m_output.dirty;
    m_input.zero (m_inputEnd);
    m_inputEnd = 0;
    m_fill = 0;
    m_headCurrent = (m_headCurrent + 1) % m_headCount;
    m_headRing.data()[m_headCurrent].dirty = false;
}

void FastConvolution::process (float* samples, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, 512);
    if (m_response == nullptr || m_segmentCount <= 0 || m_fft == nullptr)
    {
        std::fill_n (samples, n, 0.0f);
        return;
    }

    const int Q = m_headCount;
    int taken = 0;
    while (taken < n)
    {
        int m = std::min (n - taken, headLength - m_fill);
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

        float* input = m_input.data() + m_fill;
        float* tailInput = m_tailInput[m_tailFilling].data() + m_tailFill;
        bool loud = false;
        for (int k = 0; k < m; ++k)
        {
            input[k] = tailInput[k] = pass[k];
            loud = loud || std::abs (pass[k]) > 1.0e-6f;
        }
        if (loud)
            m_input.dirty = m_tailInput[m_tailFilling].dirty = true;
        m_inputEnd = std::max (m_inputEnd, m_fill + m);
        m_tailInputExtent[m_tailFilling] = std::max (m_tailInputExtent[m_tailFilling], m_tailFill + m);

        const bool head = processHead (pass, m);
        if (m_tailNow.dirty)
        {
            const float* tail = m_tailNow.data() + m_tailFill;
            if (head)
                for (int k = 0; k < m; ++k)
                    pass[k] += tail[k];
            else
                std::copy_n (tail, m, pass);
        }

        if (m_warmRemaining > 0)
        {
            const int w = std::min (m, m_warmRemaining);
            if (m_warmGains == nullptr)
                for (int k = 0; k < w; ++k)
                    pass[k] += m_warmTail[k];
            else if (m_warmGainsVary)
                for (int k = 0; k < w; ++k)
                    pass[k] += m_warmGains[taken + k] * m_warmTail[k];
            else
                for (int k = 0; k < w; ++k)
                    pass[k] += m_warmGains[0] * m_warmTail[k];
            m_warmTail += w;
            m_warmRemaining -= w;
            if (m_warmRemaining <= 0)
                dropWarmTail();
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
        m_tailFill += m;
        // The next piece's older terms, spread over this piece's passes in proportion to the samples taken.
        addOlderHeadTerms ((int) (((juce::int64) std::max (0, Q - 2) * m_fill + headLength - 1) / headLength),
                           m_headCurrent);
        advanceTail();
        if (m_fill >= headLength)
            closeHeadPiece();
        if (m_tailFill >= m_blockSize)
            closeTailBlock();
    }
}

bool FastConvolution::processHead (float* pass, int m) noexcept
{
    const int Q = m_headCount;
    auto* ring = m_headRing.data();
    auto& currentPiece = ring[m_headCurrent];
    if (m_input.dirty)
    {
        m_headFft.forward (m_input.data(), currentPiece.spectrum.data());
        currentPiece.dirty = true;
    }

    if (m_fill == 0)
    {
        // The older pieces' sum: the terms of the second-newest piece and older ones were formed over the previous
        // piece's passes (all of them here after a reset or a new binding), the newest finished piece's term is
        // added now.
        addOlderHeadTerms (Q - 2, (m_headCurrent - 1 + Q) % Q);
        m_accumulator.swap (m_nextAccumulator);
        m_nextAccumulator.dirty = false;
        m_nextTerms = 0;
        if (const auto& newest = ring[(m_headCurrent - 1 + Q) % Q]; newest.dirty)
            addHeadTerm (m_accumulator, 1, newest.spectrum.data());
    }

    const bool sounds = currentPiece.dirty && m_response->getNumHeadSegments() > 0;
    if (m_accumulator.dirty)
    {
        std::memcpy (m_output.data(), m_accumulator.data(), sizeof (float) * (size_t) headFftSize);
        m_output.dirty = true;
    }
    else if (sounds)
    {
        m_output.zero (headFftSize);
        m_output.dirty = true;
    }
    else
    {
        m_output.dirty = false;
    }
    if (sounds)
        m_headFft.multiplySpectra (m_response->getHeadSegment (0).spectrum.get(),
                                   currentPiece.spectrum.data(),
                                   m_output.data(),
                                   FftPffft::unordered);

    const float* overlap = m_overlap.data() + m_fill;
    if (m_output.dirty)
    {
        float* output = m_output.data();
        m_headFft.inverse (output, output);
        m_headFft.scale (output, output);
        output += m_fill;
        if (m_overlap.dirty)
            for (int k = 0; k < m; ++k)
                pass[k] = output[k] + overlap[k];
        else
            std::copy_n (output, m, pass);
        return true;
    }
    if (m_overlap.dirty)
    {
        std::copy_n (overlap, m, pass);
        return true;
    }
    return false;
}

void FastConvolution::addOlderHeadTerms (int count, int piece) noexcept
{
    // Term i of the sum of the piece after `piece` (the ring position of its input) is head piece k = i + 2 of the
    // response times the input spectrum k - 1 pieces before `piece`. A response shorter than the head has fewer.
    const int Q = m_headCount;
    const int end = std::min (count, std::min (Q, m_response->getNumHeadSegments()) - 2);
    const auto* ring = m_headRing.data();
    for (; m_nextTerms < end; ++m_nextTerms)
    {
        const int k = m_nextTerms + 2;
        if (const auto& older = ring[(piece - (k - 1) + Q) % Q]; older.dirty)
            addHeadTerm (m_nextAccumulator, k, older.spectrum.data());
    }
}

void FastConvolution::addHeadTerm (DisposableBuffer& sum, int piece, const float* input) noexcept
{
    if (piece >= m_response->getNumHeadSegments())
        return;
    if (! sum.dirty)
        sum.zero (headFftSize);
    m_headFft.multiplySpectra (m_response->getHeadSegment (piece).spectrum.get(),
                               input,
                               sum.data(),
                               FftPffft::unordered);
    sum.dirty = true;
}

void FastConvolution::advanceTail() noexcept
{
    const int P = m_segmentCount;
    if (P <= 2)
    {
        // The head holds the whole response.
        if (m_tailPending)
            m_tailInput[1 - m_tailFilling].dirty = false;
        m_tailPending = false;
        return;
    }

    // This block makes the tail's output over the next one: the sum for it holds every term but that of the block
    // before this one (formed over the previous block), which joins it after its forward transform, at the slot's
    // place in the first half; its inverse transform follows at the slot's place in the second half. Meanwhile the
    // sum for the block after next takes its terms evenly over the whole block, oldest first, so that the newest
    // input, transformed at the slot's place, is needed only at the end.
    const int B = m_blockSize;
    const int forwardAt = (int) ((juce::int64) B * m_slot / (2 * m_slots));
    const int inverseAt = (int) ((juce::int64) B * (m_slots + m_slot) / (2 * m_slots));
    const auto addTerm = [this] (DisposableBuffer& sum, int segment, const Entry& input)
    {
        if (! input.dirty)
            return;
        if (! sum.dirty)
            sum.zero (m_fftSize);
        m_fft->multiplySpectra (m_response->getSegment (segment).spectrum.get(),
                                input.spectrum.data(),
                                sum.data(),
                                FftPffft::unordered);
        sum.dirty = true;
    };

    if (m_tailPending && m_tailFill >= forwardAt)
    {
        const int taken = 1 - m_tailFilling;
        auto& input = m_tailInput[taken];
        m_current = (m_current + 1) % P;
        auto& entry = m_partitions[m_current];
        if (input.dirty)
        {
            if (m_tailInputExtent[taken] > B)
                std::memset (input.data() + B, 0, sizeof (float) * (size_t) (m_tailInputExtent[taken] - B));
            m_tailInputExtent[taken] = B;
            m_fft->forward (input.data(), entry.spectrum.data());
            entry.dirty = true;
            input.dirty = false;
        }
        else
        {
            entry.dirty = false;
        }
        m_tailPending = false;
        addTerm (m_tailSum, 2, entry);
    }

    // Term i (1 .. P - 3) of the sum after next is segment i + 2 times the input i blocks before the one taken now,
    // which sits i - 1 positions before where the last block's spectrum goes.
    const int later = P - 3;
    const int base = (m_current + (m_tailPending ? 1 : 0)) % P;
    const int wanted = (int) (((juce::int64) later * m_tailFill + B - 1) / B);
    for (; m_tailTerms < wanted; ++m_tailTerms)
    {
        const int i = later - m_tailTerms;
        if (i < 1 || (i == 1 && m_tailPending))
            break;
        addTerm (m_tailSumNext, i + 2, m_partitions[(base - (i - 1) + P) % P]);
    }

    if (m_tailInverted || m_tailPending || m_tailFill < inverseAt)
        return;
    m_tailInverted = true;
    float* next = m_tailNext.data();
    float* overlap = m_tailOverlap.data();
    if (m_tailSum.dirty)
    {
        float* sum = m_tailSum.data();
        m_fft->inverse (sum, sum);
        const float scale = 1.0f / (float) m_fftSize;
        if (m_tailOverlap.dirty)
            for (int i = 0; i < B; ++i)
                next[i] = sum[i] * scale + overlap[i];
        else
            for (int i = 0; i < B; ++i)
                next[i] = sum[i] * scale;
        for (int i = 0; i < B; ++i)
            overlap[i] = sum[B + i] * scale;
        m_tailSum.dirty = false;
        m_tailNext.dirty = true;
        m_tailOverlap.dirty = true;
    }
    else if (m_tailOverlap.dirty)
    {
        std::memcpy (next, overlap, sizeof (float) * (size_t) B);
        m_tailNext.dirty = true;
        m_tailOverlap.dirty = false;
    }
    else
    {
        m_tailNext.dirty = false;
    }
}

void FastConvolution::closeTailBlock() noexcept
{
    // Every step of the block is done by now (the inverse transform's place lies before its end).
    m_tailNow.swap (m_tailNext);
    m_tailNext.dirty = false;
    m_tailSum.swap (m_tailSumNext);
    m_tailSumNext.dirty = false;
    m_tailFilling = 1 - m_tailFilling;
    m_tailPending = true;
    m_tailFill = 0;
    m_tailTerms = 0;
    m_tailInverted = false;
}

void FastConvolution::forgetTail() noexcept
{
    for (auto& input : m_tailInput)
        input.dirty = false;
    m_tailSum.dirty = false;
    m_tailSumNext.dirty = false;
    m_tailNow.dirty = false;
    m_tailNext.dirty = false;
    m_tailOverlap.dirty = false;
    m_tailPending = false;
}
