#pragma once
// A font file opened by HarfBuzz alone, for tests whose reference is the shaping library itself.
// Positions come in font units (the scale is the face's units per em). Link harfbuzz to use it.
#include <hb.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vollary::test {

class ReferenceFont {
public:
    explicit ReferenceFont(const char* file) {
        std::ifstream in(file, std::ios::binary);
        data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        hb_blob_t* blob = hb_blob_create(data_.data(), static_cast<unsigned>(data_.size()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, 0);
        upem_ = hb_face_get_upem(face);
        font_ = hb_font_create(face);
        hb_font_set_scale(font_, static_cast<int>(upem_), static_cast<int>(upem_));
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    ~ReferenceFont() { hb_font_destroy(font_); }
    ReferenceFont(const ReferenceFont&) = delete;
    ReferenceFont& operator=(const ReferenceFont&) = delete;

    hb_font_t* font() const { return font_; }
    // Pixels per font unit at a font size.
    float scale(float px) const { return px / static_cast<float>(upem_); }

private:
    std::string data_;
    hb_font_t* font_ = nullptr;
    unsigned upem_ = 1000;
};

}  // namespace vollary::test
