#pragma once

#include "ui/styles/StylesCache.h"

/** A style function of the style sheet bound to its argument values; elements resolve it through the editor's
    styles cache. A value type: it keeps its own copy of the arguments and refers to nothing that may die first.
    Message thread.
*/
class StyleWrapper
{
public:
    /** Resolves to the shared empty set. */
    StyleWrapper();

    /** A style function without arguments. */
    template <class S, class R>
    StyleWrapper (R (S::*fn)() const)
        : m_resolve ([fn] (const StylesCache& cache) -> const AttributeListSet&
                     { return cache.resolve<S, R> (fn, std::tuple<>{}); })
    {
    }

    /** A style function and its argument values (copied). */
    template <class S, class R, class... Args>
    StyleWrapper (R (S::*fn) (Args...) const, const std::type_identity_t<std::tuple<Args...>>& args)
        : m_resolve ([fn, args] (const StylesCache& cache) -> const AttributeListSet&
                     { return cache.resolve<S, R, Args...> (fn, args); })
    {
    }

    /** The set of this style from the "StylesCache" service of the provider's editor domain; the shared empty set
        when the editor has no styles cache (yet). */
    const AttributeListSet& resolve (const ServiceProvider& provider) const;

    /** The set of this style from the given cache. */
    const AttributeListSet& operator() (const StylesCache& cache) const { return m_resolve (cache); }

private:
    std::function<const AttributeListSet&(const StylesCache&)> m_resolve;
};
