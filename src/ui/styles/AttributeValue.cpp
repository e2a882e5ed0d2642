#include "ui/styles/AttributeValue.h"

void AttributeValue::assignReserved (ReservedAttributePayload value)
{
    if (auto* held = m_valueless ? nullptr : std::get_if<ReservedAttributePayload> (&m_value))
        *held = value;
    else
        m_value.emplace<ReservedAttributePayload> (value);
    m_valueless = false;
}

void AttributeValue::assignFrom (const AttributeValue& other)
{
    if (other.m_valueless)
    {
        reset();
        return;
    }

    // std::variant's copy assignment assigns in place when the alternatives match and replaces otherwise.
    m_value = other.m_value;
    m_valueless = false;
}

void AttributeValue::reset() noexcept
{
    m_value.emplace<std::monostate>();
    m_valueless = true;
}
