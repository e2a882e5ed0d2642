#pragma once

#include "library/database/LibraryTables.h"

/** The descriptor of a row type's table (one template argument, so that it fits in a test macro). */
template <typename Row>
const TableDescriptor<Row, juce::String>& tableOf()
{
    return TableDescriptor<Row, juce::String>::instance();
}
