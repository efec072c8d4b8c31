/*
 * Draws the generated pictures used for skins and marks, then samples single pixels where the
 * right colour is known beforehand: corners, centres and edges. Row 0 is the top of the picture.
 */
#include "engine/text/image.h"

#include <gtest/gtest.h>

namespace vollary {
namespace {

TEST(Image, SolidFillsEveryPixel) {
    auto img = Image::solid("Red", 4, 3, {1, 0, 0, 1});
    EXPECT_EQ(img->name, "Red");
    // Four values per pixel: 4 by 3 pixels make 48.
    ASSERT_EQ(img->pixels.size(), 4u * 3 * 4);
    EXPECT_EQ(img->pixel(3, 2), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(img->pixel(4, 0), glm::vec4(0));  // outside
}

TEST(Image, RoundedRectIsTransparentInTheCornersAndBorderedAtTheEdge) {
    auto img = Image::roundedRect("Button", 32, 32, 8, {0, 0, 1, 1}, 2, {1, 1, 1, 1});
    EXPECT_EQ(img->pixel(0, 0).a, 0.f);
    EXPECT_EQ(img->pixel(16, 16), glm::vec4(0, 0, 1, 1));
    // The middle of the top edge lies beyond the rounded corners, which reach 8 pixels in, so it
    // shows the border colour.
    EXPECT_EQ(img->pixel(16, 0), glm::vec4(1, 1, 1, 1));
}

TEST(Image, GradientRunsTopToBottom) {
    auto img = Image::verticalGradient("Sky", 2, 11, {0, 0, 0, 1}, {1, 1, 1, 1});
    EXPECT_EQ(img->pixel(0, 0).r, 0.f);
    EXPECT_EQ(img->pixel(0, 10).r, 1.f);
    // With 11 rows the last is row 10, which makes row 5 the exact middle.
    EXPECT_NEAR(img->pixel(1, 5).r, 0.5f, 0.01f);
}

TEST(Image, StarsDiscsAndCheckBoxes) {
    auto star = Image::star("Star", 64, {1, 0.8f, 0, 1});
    EXPECT_GT(star->pixel(32, 32).a, 0.9f);
    EXPECT_EQ(star->pixel(1, 63).a, 0.f);
    auto disc = Image::disc("Dot", 16, {1, 1, 1, 1});
    EXPECT_EQ(disc->pixel(8, 8).a, 1.f);
    EXPECT_EQ(disc->pixel(0, 0).a, 0.f);
    auto on = Image::checkBox("On", 32, true, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 1, 0, 1});
    auto off = Image::checkBox("Off", 32, false, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 1, 0, 1});
    // Only the checked flag differs between the two, so different pixels mean that the mark was
    // drawn.
    EXPECT_NE(on->pixels, off->pixels);
}

}  // namespace
}  // namespace vollary
