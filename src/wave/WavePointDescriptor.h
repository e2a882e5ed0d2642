#pragma once

#include "state/ClassDescriptor.h"
#include "tables/WaveIdentifiers.h"
#include "wave/WavePoint.h"

/** The type descriptor of one wave point: "Point" with the members "x" (int), "y" (float) and
    "factor" (int), in this order. Built once per process; any thread may walk it.
*/
class WavePointDescriptor final : public ClassDescriptor<WavePoint>
{
public:
    static const WavePointDescriptor& getInstance()
    {
        static const WavePointDescriptor descriptor;
        return descriptor;
    }

private:
    WavePointDescriptor()
        : ClassDescriptor<WavePoint> (WaveIdentifiers::getPointTypeName().toString())
    {
        const auto& names = WaveIdentifiers::getPointMemberNames();
        addMember<int> (names[0], &WavePoint::x);
        addMember<float> (names[1], &WavePoint::y);
        addMember<int> (names[2], &WavePoint::factor);
    }

    template <typename T>
    void addMember (const juce::String& name, T WavePoint::*field)
    {
        registerMember (adoptMember (
            std::make_unique<Member<T>> (name, ConcretePrimitiveTypeDescriptor<T>::getInstance(), field, this)));
    }
};

/** Wave points are described by WavePointDescriptor (the point type itself stays a plain value). */
template <>
struct TypeDescriptorBindingProvider<WavePoint>
{
    static const TypeDescriptor& getTypeDescriptor() { return WavePointDescriptor::getInstance(); }
    static void* toDescribed (WavePoint* point) { return point; }

    static std::function<const TypeDescriptor&()> getTypeDescriptorBinding()
    {
        return []() -> const TypeDescriptor& { return getTypeDescriptor(); };
    }
};
