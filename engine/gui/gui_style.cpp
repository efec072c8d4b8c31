/*
 * Supplies the values a control is drawn with: it picks the look for a visual state, finds or
 * creates named styles in a skin, and builds the default skin. Per-state colours and images are
 * reached through state(). A custom style starts as a copy of the skin's label, so what label
 * holds at that moment decides how the new style begins.
 */
#include "engine/gui/gui_style.h"

#include "engine/gui/gui.h"

namespace vollary {

std::string_view alignmentName(Alignment a) {
    // The order must follow the Alignment enum, whose values are row times 3 plus column:
    // MiddleRight is 5, giving row 1, column 2 and "middle-right".
    static constexpr std::string_view kNames[] = {"upper-left",  "upper-center",  "upper-right",
                                                  "middle-left", "middle-center", "middle-right",
                                                  "lower-left",  "lower-center",  "lower-right"};
    return kNames[static_cast<int>(a)];
}

GuiStyleState& GuiStyle::state(GuiState s) {
    switch (s) {
        case GuiState::Normal:
            return normal;
        case GuiState::Hover:
            return hover;
        case GuiState::Active:
            return active;
        case GuiState::OnNormal:
            return onNormal;
        case GuiState::OnHover:
            return onHover;
        case GuiState::OnActive:
            return onActive;
    }
    // Reached only for a value outside the enumerators, which then looks normal.
    return normal;
}
// Reuses the switch above; that overload only picks a member and writes nothing, so a const style
// stays unmodified.
const GuiStyleState& GuiStyle::state(GuiState s) const { return const_cast<GuiStyle*>(this)->state(s); }

void GuiStyle::setTextColor(glm::vec4 c) {
    for (auto* st : {&normal, &hover, &active, &onNormal, &onHover, &onActive}) st->textColor = c;
}

void GuiStyle::setBackgrounds(ImageHandle off, ImageHandle on) {
    // The move happens once, into active; hover and normal then copy from the member to their
    // right, so all three end up with the image.
    normal.background = hover.background = active.background = std::move(off);
    onNormal.background = onHover.background = onActive.background = std::move(on);
}

// Negative sizes also fall back to the default.
int GuiStyle::effectiveFontSize() const { return fontSize > 0 ? fontSize : Gui::kDefaultFontSize; }

// The copy is taken once, so later changes to label do not reach a style already made. References
// stay valid while other styles are added, because std::map does not move its elements.
GuiStyle& GuiSkin::style(std::string_view styleName) {
    auto it = custom.find(styleName);
    if (it == custom.end()) {
        GuiStyle s = label;
        s.name = std::string(styleName);
        it = custom.emplace(std::string(styleName), std::move(s)).first;
    }
    return it->second;
}

// Never creates a style: null means none of that name exists yet.
const GuiStyle* GuiSkin::findStyle(std::string_view styleName) const {
    auto it = custom.find(styleName);
    return it == custom.end() ? nullptr : &it->second;
}

GuiSkin makeDefaultSkin(std::string name) {
    // The look used when a scene sets nothing: light text on dark, rounded panels. The images are
    // shared by every skin copied from this one.
    static const ImageHandle kButton =
        Image::roundedRect("GuiButton", 32, 32, 8, {0.24f, 0.30f, 0.42f, 1}, 2, {0.55f, 0.62f, 0.78f, 1});
    static const ImageHandle kButtonHover =
        Image::roundedRect("GuiButtonHover", 32, 32, 8, {0.31f, 0.38f, 0.52f, 1}, 2, {0.70f, 0.76f, 0.90f, 1});
    static const ImageHandle kButtonActive =
        Image::roundedRect("GuiButtonActive", 32, 32, 8, {0.16f, 0.20f, 0.29f, 1}, 2, {0.55f, 0.62f, 0.78f, 1});
    static const ImageHandle kButtonOn =
        Image::roundedRect("GuiButtonOn", 32, 32, 8, {0.20f, 0.45f, 0.70f, 1}, 2, {0.80f, 0.88f, 1.00f, 1});
    static const ImageHandle kField =
        Image::roundedRect("GuiTextField", 32, 32, 6, {0.06f, 0.07f, 0.10f, 1}, 2, {0.45f, 0.50f, 0.62f, 1});
    static const ImageHandle kWindow =
        Image::roundedRect("GuiWindow", 48, 48, 14, {0.08f, 0.10f, 0.14f, 0.92f}, 2, {0.35f, 0.40f, 0.52f, 1});
    static const ImageHandle kBox = Image::roundedRect("GuiBox", 32, 32, 8, {0.14f, 0.16f, 0.21f, 1});
    static const ImageHandle kToggleOff =
        Image::checkBox("GuiToggleOff", 20, false, {0.06f, 0.07f, 0.10f, 1}, {0.6f, 0.66f, 0.8f, 1}, {1, 1, 1, 1});
    static const ImageHandle kToggleOn =
        Image::checkBox("GuiToggleOn", 20, true, {0.06f, 0.07f, 0.10f, 1}, {0.6f, 0.66f, 0.8f, 1}, {1, 1, 1, 1});
    const glm::vec4 text{0.93f, 0.94f, 0.97f, 1};

    GuiSkin s;
    s.name = std::move(name);

    s.label.name = "label";
    s.label.padding = {2, 2, 2, 2};
    s.label.margin = {4, 4, 4, 4};
    s.label.wordWrap = true;
    s.label.stretchWidth = true;
    s.label.setTextColor(text);

    s.button.name = "button";
    // Edges are listed left, right, top, bottom, so this is 8 at the sides and 4 above and below.
    s.button.padding = {8, 8, 4, 4};
    s.button.margin = {4, 4, 4, 4};
    // Matches the 8 passed to roundedRect for the button images, so the rounded corners keep their
    // shape; change them together.
    s.button.border = {8, 8, 8, 8};
    s.button.alignment = Alignment::MiddleCenter;
    s.button.stretchWidth = true;
    s.button.setTextColor(text);
    s.button.normal.background = kButton;
    s.button.hover.background = kButtonHover;
    s.button.active.background = kButtonActive;
    s.button.onNormal.background = s.button.onHover.background = kButtonOn;
    s.button.onActive.background = kButtonActive;

    s.toggle.name = "toggle";
    s.toggle.fixedWidth = 20;
    s.toggle.fixedHeight = 20;
    // The box image takes 20 pixels on the left, so 26 leaves a 6-pixel gap before the caption.
    s.toggle.padding = {26, 0, 0, 0};
    s.toggle.margin = {4, 4, 4, 4};
    // Left 20 and top 20 keep the whole 20-pixel box inside the unscaled corner, so it is not
    // stretched in a larger rectangle.
    s.toggle.border = {20, 0, 20, 0};
    s.toggle.alignment = Alignment::MiddleLeft;
    s.toggle.setTextColor(text);
    s.toggle.setBackgrounds(kToggleOff, kToggleOn);

    s.textField.name = "textfield";
    s.textField.padding = {6, 6, 4, 4};
    s.textField.margin = {4, 4, 4, 4};
    s.textField.border = {6, 6, 6, 6};
    s.textField.alignment = Alignment::MiddleLeft;
    s.textField.stretchWidth = true;
    s.textField.setTextColor(text);
    s.textField.setBackgrounds(kField, kField);

    s.window.name = "window";
    s.window.padding = {12, 12, 12, 12};
    s.window.border = {14, 14, 14, 14};
    s.window.alignment = Alignment::UpperCenter;
    s.window.setTextColor(text);
    s.window.setBackgrounds(kWindow, kWindow);

    s.box.name = "box";
    s.box.padding = {4, 4, 4, 4};
    s.box.margin = {4, 4, 4, 4};
    s.box.border = {8, 8, 8, 8};
    s.box.alignment = Alignment::MiddleCenter;
    s.box.setTextColor(text);
    s.box.setBackgrounds(kBox, kBox);

    // The one style here that also takes free height; it sets no background, margin or padding.
    s.scrollView.name = "scrollview";
    s.scrollView.stretchWidth = true;
    s.scrollView.stretchHeight = true;
    return s;
}

}  // namespace vollary
