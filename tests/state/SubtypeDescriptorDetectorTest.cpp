#include "state/SubtypeDescriptorDetector.h"
#include "state/SequenceDescriptors.h"

#include <gtest/gtest.h>

namespace
{
/** A subtype entry whose acceptance is fixed by the test. */
class FixedSubtype final : public SubtypeDescriptor
{
public:
    explicit FixedSubtype (bool accepts)
        : SubtypeDescriptor ([]() -> const TypeDescriptor& { throw std::logic_error ("not described"); })
        , m_accepts (accepts)
    {
    }

    bool isInstance (const void*) const override { return m_accepts; }
    void* upcast (void* derived) const override { return derived; }
    void* downcast (void* base) const override { return base; }
    void* createInstance() const override { return nullptr; }

private:
    bool m_accepts;
};

std::vector<std::unique_ptr<SubtypeDescriptor>> listOf (std::initializer_list<bool> accepting)
{
    std::vector<std::unique_ptr<SubtypeDescriptor>> list;
    for (const auto accepts : accepting)
        list.push_back (std::make_unique<FixedSubtype> (accepts));
    return list;
}
} // namespace

TEST (SubtypeDescriptorDetector, PicksTheFirstAcceptingDescriptorElseTheDefault)
{
    const SubtypeDescriptorDetector detector;
    int value = 0;

    // Only the default: it describes every pointee, null included.
    const auto single = listOf ({ false });
    EXPECT_EQ (detector.detect (nullptr, single), single[0].get());
    EXPECT_EQ (detector.detect (&value, single), single[0].get());

    // Two accepting descriptors: the one added first wins; none accepting gives the default.
    const auto several = listOf ({ false, false, true, true });
    EXPECT_EQ (detector.detect (&value, several), several[2].get());
    EXPECT_EQ (detector.detect (nullptr, several), several[0].get());
    const auto refusing = listOf ({ false, false });
    EXPECT_EQ (detector.detect (&value, refusing), refusing[0].get());

    EXPECT_EQ (detector.detect (&value, {}), nullptr);
}
