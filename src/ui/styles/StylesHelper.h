#pragma once

/** The empty, non-polymorphic common base of the style sheet's parts. */
class StylesHelper
{
};
