#include "engine/ProductTexts.h"

#include <gtest/gtest.h>

TEST (ProductTextsTest, TitleIsTheNameWithoutTrailingNumberAndTheMajorVersion)
{
    EXPECT_EQ (ProductTexts::getProductTitle(), "Kestrelon 3");
    EXPECT_EQ (ProductTexts::makeProductTitle ("Kestrelon 3", "3.6.1"), "Kestrelon 3");
    EXPECT_EQ (ProductTexts::makeProductTitle ("Kestrelon 3", "1.0.0"), "Kestrelon ");
    EXPECT_EQ (ProductTexts::makeProductTitle ("Kestrelon 3 ", "4"), "Kestrelon 4");
}

TEST (ProductTextsTest, DigestIsThirtyTwoLowercaseHexDigitsOfTheUtf8Bytes)
{
    // RFC 1321 test suite values.
    EXPECT_EQ (ProductTexts::md5HexString (""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ (ProductTexts::md5HexString ("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ (ProductTexts::md5HexString ("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");

    // A text beyond ASCII is digested as its UTF-8 bytes.
    const auto text = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
    EXPECT_EQ (ProductTexts::md5HexString (text), juce::MD5 (juce::CharPointer_UTF8 ("\xc3\xa9")).toHexString());
}

TEST (ProductTextsTest, WebLinkParametersAreFilledOnceInKeyOrder)
{
    ProductTexts::WebLinkParameters parameters;
    ProductTexts::fillWebLinkParameters (parameters);
    ASSERT_EQ (parameters.size(), 3u);
    EXPECT_EQ (parameters.begin()->first, "product");
    EXPECT_EQ (parameters["product"], "Kestrelon 3");
    EXPECT_EQ (parameters["version"], "3.6.1");
    EXPECT_TRUE (parameters["system"].isNotEmpty());

    parameters["system"] = "kept";
    ProductTexts::fillWebLinkParameters (parameters);
    EXPECT_EQ (parameters["system"], "kept");
}
