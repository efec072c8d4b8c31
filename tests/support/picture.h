#pragma once
// Screenshots for tests: load a PNG and ask about the colours of its regions.
// Regions are fractions of the picture: (x0, y0) top-left to (x1, y1) bottom-right.
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vollary::test {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGB

    const unsigned char* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
    std::array<double, 3> mean(double x0, double y0, double x1, double y1) const;
    template <class Fn>
    int count(double x0, double y0, double x1, double y1, Fn&& pred) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) n += pred(at(x, y)) ? 1 : 0;
        return n;
    }
    // Nearly white pixels (text, highlights).
    int brightPixels(double x0, double y0, double x1, double y1) const;
};

Picture loadPicture(const std::filesystem::path& png);

bool haveXvfb();
// Runs a command under a virtual X server with Mesa's software renderer; returns its exit status.
int runUnderXvfb(const std::string& command, const std::string& stderrFile);
std::string readFile(const std::filesystem::path& p);

}  // namespace vollary::test
