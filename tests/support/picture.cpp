/*
 * Runs programs under a virtual screen, loads the pictures they leave and measures regions of
 * them. Pictures are held as rows of RGB bytes, the layout that at() and the region loops index.
 * The PNG decoder is compiled in with static linkage, so another copy in the same program does not
 * clash with it.
 */
#include "tests/support/picture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vollary::test {

// Fractions are cut to whole pixels and the far edge is left out: at w = 200, 0.25 to 0.5 covers
// columns 50 to 99, and 1.0 stays inside the picture.
std::array<double, 3> Picture::mean(double x0, double y0, double x1, double y1) const {
    std::array<double, 3> s{0, 0, 0};
    int n = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
        for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n)
            for (int c = 0; c < 3; ++c) s[c] += at(x, y)[c];
    // An empty region gives 0 for each colour instead of dividing by zero.
    for (auto& v : s) v /= std::max(n, 1);
    return s;
}

int Picture::brightPixels(double x0, double y0, double x1, double y1) const {
    return count(x0, y0, x1, y1, [](const unsigned char* p) { return p[0] > 245 && p[1] > 245 && p[2] > 245; });
}

Picture loadPicture(const std::filesystem::path& png) {
    Picture pic;
    int n = 0;
    // The 3 makes the decoder deliver RGB whatever the file holds; n receives the file's own
    // channel count. If loading fails, px stays empty.
    unsigned char* data = stbi_load(png.string().c_str(), &pic.w, &pic.h, &n, 3);
    if (data) {
        pic.px.assign(data, data + static_cast<size_t>(pic.w) * pic.h * 3);
        stbi_image_free(data);
    }
    return pic;
}

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// The command goes in unquoted, so the shell splits it into words and the caller quotes what needs
// it. -a picks a free display number, which lets runs overlap. Gives -1 if the shell did not exit
// normally.
int runUnderXvfb(const std::string& command, const std::string& stderrFile) {
    const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 2100x1600x24' " + command + " 2>'" +
                            stderrFile + "' </dev/null";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace vollary::test
