#pragma once

#include "core/ServiceProvider.h"
#include "ui/styles/AttributeList.h"
#include "ui/styles/StylesBase.h"

#include <tuple>
#include <typeindex>
#include <unordered_map>

/** The base of the per-signature subcaches, so that the cache can own subcaches of different types. */
class StylesSubcacheBase
{
public:
    virtual ~StylesSubcacheBase() = default;
};

namespace StylesCacheDetail
{
/** The golden-ratio hash-combine. */
inline void combineHash (size_t& seed, size_t value) noexcept
{
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

template <class T>
size_t hashArgument (const T& value) noexcept
{
    if constexpr (std::is_enum_v<T>)
        return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>> (value));
    else
        return std::hash<T>{}(value);
}

/** The bytes of a member-function pointer, mixed into a hash. */
template <class Fn>
size_t hashMemberFunction (const Fn& fn) noexcept
{
    std::array<unsigned char, sizeof (Fn)> bytes{};
    std::memcpy (bytes.data(), &fn, sizeof (Fn));
    size_t seed = 0;
    for (auto byte : bytes)
        combineHash (seed, byte);
    return seed;
}
} // namespace StylesCacheDetail

/** The results of the style functions of one signature R (S::*)(Args...) const, under (function, arguments),
    stamped with the style sheet version they belong to. Message thread.
*/
template <class S, class R, class... Args>
class StylesSubcache : public StylesSubcacheBase
{
public:
    using Function = R (S::*) (Args...) const;

    explicit StylesSubcache (const StylesBase& styles)
        : m_styles (dynamic_cast<const S&> (styles))
    {
        m_entries.max_load_factor (1.0f);
    }

    /** The stored set for (fn, args), running the style function only when there is none for `version`. */
    const AttributeListSet& resolve (int version, Function fn, const std::tuple<Args...>& args)
    {
        if (version != m_version)
        {
            m_entries.clear();
            m_version = version;
        }

        Key key{ fn, args };
        if (const auto found = m_entries.find (key); found != m_entries.end())
            return found->second;

        AttributeListSet set;
        if constexpr (std::is_same_v<R, AttributeListSet>)
            set = std::apply ([this, fn] (const Args&... values) { return (m_styles.*fn) (values...); }, args);
        else
            set.push_back (
                std::apply ([this, fn] (const Args&... values) { return (m_styles.*fn) (values...); }, args));

        return m_entries.emplace (std::move (key), std::move (set)).first->second;
    }

    size_t getNumEntries() const noexcept { return m_entries.size(); }

private:
    struct Key
    {
        Function fn;
        std::tuple<Args...> args;

        friend bool operator== (const Key& a, const Key& b) { return a.fn == b.fn && a.args == b.args; }
    };

    struct KeyHash
    {
        size_t operator() (const Key& key) const noexcept
        {
            size_t seed = 0;
            std::apply ([&] (const Args&... values)
                        { (StylesCacheDetail::combineHash (seed, StylesCacheDetail::hashArgument (values)), ...); },
                        key.args);
            StylesCacheDetail::combineHash (seed, StylesCacheDetail::hashMemberFunction (key.fn));
            return seed;
        }
    };

    const S& m_styles;
    std::unordered_map<Key, AttributeListSet, KeyHash> m_entries;
    std::int32_t m_version = -1;
};

/** The editor's cache of resolved styles ("StylesCache", editor domain): runs each style function at most once per
    argument tuple while the style sheet's version stays the same, and hands out references to the stored sets,
    which stay valid until the signature's results go stale or the editor closes. Message thread only.
*/
class StylesCache : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (StylesCache)

    /** Waits for the "StylesBase" service of the provider's editor domain. The caller registers the cache. */
    explicit StylesCache (const ServiceProvider& provider);

    /** Makes a cache and registers it in the provider's editor domain, which owns it. */
    static StylesCache& registerIn (const ServiceProvider& provider);

    /** The set shared by every default style and by every resolve that finds no style sheet: no lists at all. */
    static const AttributeListSet& getEmptySet();

    /** The cached result of fn(args...) on the style sheet viewed as S. Throws std::bad_cast when the registered
        sheet is not an S (nothing is stored then) and lets a throwing style function's exception through. Returns
        the empty set while no style sheet is registered. */
    template <class S, class R, class... Args>
    const AttributeListSet& resolve (R (S::*fn) (Args...) const, const std::tuple<Args...>& args) const
    {
        if (m_styles == nullptr)
            return getEmptySet();

        using Subcache = StylesSubcache<S, R, Args...>;
        const std::type_index signature{ typeid (R (S::*) (Args...) const) };
        auto found = m_subcaches.find (signature);
        if (found == m_subcaches.end())
            found = m_subcaches.emplace (signature, std::make_shared<Subcache> (*m_styles)).first;

        return static_cast<Subcache&> (*found->second).resolve (m_styles->getVersion(), fn, args);
    }

    /** The registered style sheet, or null before it exists. */
    const StylesBase* getStyles() const noexcept { return m_styles; }

    size_t getNumSubcaches() const noexcept { return m_subcaches.size(); }

private:
    StylesBase* m_styles = nullptr;
    mutable std::unordered_map<std::type_index, std::shared_ptr<StylesSubcacheBase>> m_subcaches;
};
