#pragma once
// Field codecs for GUI types, so components can declare images, skins, styles and layout options
// in VOLLARY_COMPONENT and have them in the dump: an image dumps as its name, a skin as its name,
// a style as its size settings, layout options as their fixed sizes.
#include "engine/gui/gui.h"
#include "engine/scene/field.h"

namespace vollary {

template <>
struct FieldTraits<ImageHandle> {
    static Json get(const ImageHandle& v) { return v ? Json(v->name) : Json(); }
};

template <>
struct FieldTraits<GuiSkin*> {
    static Json get(GuiSkin* const& v) { return v ? Json(v->name) : Json(); }
};

template <>
struct FieldTraits<GuiEdges> {
    static Json get(const GuiEdges& e) { return Json::array({e.left, e.right, e.top, e.bottom}); }
};

template <>
struct FieldTraits<GuiRect> {
    static Json get(const GuiRect& r) { return Json::array({r.x, r.y, r.w, r.h}); }
};

template <>
struct FieldTraits<Alignment> {
    static Json get(const Alignment& a) { return std::string(alignmentName(a)); }
};

template <>
struct FieldTraits<GuiStyle> {
    static Json get(const GuiStyle& s) {
        return Json::object({{"name", s.name},
                             {"fontSize", s.fontSize},
                             {"fixedWidth", s.fixedWidth},
                             {"fixedHeight", s.fixedHeight},
                             {"alignment", std::string(alignmentName(s.alignment))}});
    }
};

template <>
struct FieldTraits<GuiOptions> {
    static Json get(const GuiOptions& o) {
        Json j = Json::object({{"width", o.width}, {"height", o.height}});
        j["expandWidth"] = o.expandWidth ? Json(*o.expandWidth) : Json();
        j["expandHeight"] = o.expandHeight ? Json(*o.expandHeight) : Json();
        return j;
    }
};

}  // namespace vollary
