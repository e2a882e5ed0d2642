#include "ui/styles/StyleWrapper.h"

#include <gtest/gtest.h>

namespace
{
struct CacheProbe
{
    static ConfigurableClass& initConfigurableClass();

    static const CacheProbe& get()
    {
        static const CacheProbe probe;
        return probe;
    }

    IntAttribute value{ initConfigurableClass(), "VALUE", false };
    IntAttribute tag{ initConfigurableClass(), "TAG", false };
};
KESTRELON_DEFINE_CONFIGURABLE_CLASS (CacheProbe)

enum class ProbeBand : std::int32_t
{
    low,
    mid,
    high
};

/** A style sheet that counts how often each of its style functions runs. */
class CountingStyles : public StylesBase
{
public:
    int getVersion() const override { return version; }

    AttributeList createPlain() const
    {
        ++calls["plain"];
        return { { CacheProbe::get().value, 1 } };
    }

    AttributeList createOther() const
    {
        ++calls["other"];
        return { { CacheProbe::get().value, 2 } };
    }

    AttributeList createForBand (int id, ProbeBand band) const
    {
        ++calls["band"];
        return { { CacheProbe::get().value, id * 10 + static_cast<int> (band) } };
    }

    AttributeListSet createSet (bool flag) const
    {
        ++calls["set"];
        return { AttributeList{ { CacheProbe::get().value, flag ? 1 : 0 } },
                 AttributeList{ { CacheProbe::get().tag, 9 } } };
    }

    AttributeList createFailing() const
    {
        ++calls["failing"];
        throw std::runtime_error ("style failed");
    }

    virtual AttributeList createVirtual() const { return { { CacheProbe::get().value, 100 } }; }

    int version = 0;
    mutable std::map<std::string, int> calls;
};

class DerivedStyles : public CountingStyles
{
public:
    AttributeList createVirtual() const override { return { { CacheProbe::get().value, 200 } }; }
};

class UnrelatedStyles : public StylesBase
{
public:
    int getVersion() const override { return 0; }
    AttributeList createNothing() const { return {}; }
};

int valueOf (const AttributeListSet& set, size_t list = 0)
{
    return *set.at (list).get (CacheProbe::get().value);
}

/** An editor domain with a styles cache and a counting style sheet. */
class StylesCacheFixture : public ::testing::Test
{
protected:
    template <class Sheet = CountingStyles>
    Sheet& addStyles()
    {
        auto sheet = std::make_unique<Sheet>();
        auto& result = *sheet;
        provider.addService<StylesBase> (ServiceDomain::editor, std::move (sheet));
        return result;
    }

    ServiceProvider provider;
    StylesCache& cache = StylesCache::registerIn (provider);
};
} // namespace

TEST_F (StylesCacheFixture, DefaultWrappersShareOneEmptySet)
{
    addStyles();
    const auto& first = StyleWrapper().resolve (provider);
    const auto& second = StyleWrapper().resolve (provider);
    EXPECT_TRUE (first.empty());
    EXPECT_EQ (&first, &second);
}

TEST_F (StylesCacheFixture, EachStyleFunctionRunsOncePerArgumentTuple)
{
    auto& styles = addStyles();
    const StyleWrapper lowOfThree{ &CountingStyles::createForBand, { 3, ProbeBand::low } };
    const StyleWrapper sameAgain{ &CountingStyles::createForBand, { 3, ProbeBand::low } };
    const StyleWrapper highOfThree{ &CountingStyles::createForBand, { 3, ProbeBand::high } };

    const auto& a = lowOfThree.resolve (provider);
    const auto& b = sameAgain.resolve (provider);
    const auto& c = highOfThree.resolve (provider);
    lowOfThree.resolve (provider);

    EXPECT_EQ (&a, &b);
    EXPECT_NE (&a, &c);
    EXPECT_EQ (a.size(), 1u) << "a list style resolves to a set of one list";
    EXPECT_EQ (valueOf (a), 30);
    EXPECT_EQ (valueOf (c), 32);
    EXPECT_EQ (styles.calls["band"], 2);
}

TEST_F (StylesCacheFixture, FunctionsOfOneSignatureShareASubcacheButNotEntries)
{
    auto& styles = addStyles();
    const auto& plain = StyleWrapper (&CountingStyles::createPlain).resolve (provider);
    const auto& other = StyleWrapper (&CountingStyles::createOther).resolve (provider);
    EXPECT_EQ (valueOf (plain), 1);
    EXPECT_EQ (valueOf (other), 2);
    EXPECT_EQ (cache.getNumSubcaches(), 1u);

    const auto& set = StyleWrapper (&CountingStyles::createSet, { true }).resolve (provider);
    ASSERT_EQ (set.size(), 2u);
    EXPECT_EQ (valueOf (set), 1);
    EXPECT_EQ (*set[1].get (CacheProbe::get().tag), 9);
    EXPECT_EQ (cache.getNumSubcaches(), 2u);
    EXPECT_EQ (styles.calls["plain"], 1);
    EXPECT_EQ (styles.calls["other"], 1);
}

TEST_F (StylesCacheFixture, AVersionChangeClearsOnlyTheSubcacheBeingResolved)
{
    auto& styles = addStyles();
    const StyleWrapper plain{ &CountingStyles::createPlain };
    const StyleWrapper set{ &CountingStyles::createSet, { false } };
    plain.resolve (provider);
    set.resolve (provider);

    styles.version = 1;
    plain.resolve (provider);
    plain.resolve (provider);
    EXPECT_EQ (styles.calls["plain"], 2);
    EXPECT_EQ (styles.calls["set"], 1) << "the untouched subcache keeps its entries until it is resolved";

    set.resolve (provider);
    EXPECT_EQ (styles.calls["set"], 2);
}

TEST_F (StylesCacheFixture, VirtualStyleFunctionsRunTheRegisteredOverrideUnderTheirNamingClass)
{
    addStyles<DerivedStyles>();
    const auto& throughBase = StyleWrapper (&CountingStyles::createVirtual).resolve (provider);
    const auto& throughDerived = StyleWrapper (&DerivedStyles::createVirtual).resolve (provider);
    EXPECT_EQ (valueOf (throughBase), 200);
    EXPECT_EQ (valueOf (throughDerived), 200);
    EXPECT_NE (&throughBase, &throughDerived);
    EXPECT_EQ (cache.getNumSubcaches(), 2u) << "naming classes differ, so the signatures differ";
}

TEST_F (StylesCacheFixture, CopiedWrappersKeepTheirArguments)
{
    addStyles();
    std::optional<StyleWrapper> copy;
    {
        auto args = std::make_unique<std::tuple<int, ProbeBand>> (4, ProbeBand::mid);
        const StyleWrapper original{ &CountingStyles::createForBand, *args };
        copy = original;
    }
    EXPECT_EQ (valueOf (copy->resolve (provider)), 41);
}

TEST_F (StylesCacheFixture, FailuresStoreNothing)
{
    auto& styles = addStyles();
    const StyleWrapper failing{ &CountingStyles::createFailing };
    EXPECT_THROW (failing.resolve (provider), std::runtime_error);
    EXPECT_THROW (failing.resolve (provider), std::runtime_error);
    EXPECT_EQ (styles.calls["failing"], 2);

    EXPECT_THROW (StyleWrapper (&UnrelatedStyles::createNothing).resolve (provider), std::bad_cast);
    EXPECT_EQ (cache.getNumSubcaches(), 1u) << "no subcache is kept for a sheet of another class";
}

TEST (StylesCache, ResolvingWithoutCacheOrStyleSheetGivesTheEmptySet)
{
    ServiceProvider provider;
    const StyleWrapper plain{ &CountingStyles::createPlain };
    EXPECT_EQ (&plain.resolve (provider), &StylesCache::getEmptySet());

    StylesCache::registerIn (provider);
    EXPECT_EQ (&plain.resolve (provider), &StylesCache::getEmptySet());

    provider.addService<StylesBase> (ServiceDomain::editor, std::make_unique<CountingStyles>());
    EXPECT_EQ (valueOf (plain.resolve (provider)), 1) << "registering the sheet completes the cache's lookup";
}
