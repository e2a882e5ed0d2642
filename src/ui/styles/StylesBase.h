#pragma once

#include "core/Service.h"

/** The service interface of the style sheet ("StylesBase", editor domain). The styles cache reads its version on
    every resolve and drops a signature's results when it changes. Message thread.
*/
class StylesBase : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (StylesBase)

    ~StylesBase() override = default;

    /** The version of the sheet's results; results resolved under another version are stale. */
    virtual int getVersion() const = 0;
};
