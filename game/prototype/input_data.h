#pragma once
// One frame's flight intent: light, step up, step down. Adding two records ORs them field by field.
namespace vollary {

struct InputData {
    bool light = false;
    bool up = false;
    bool down = false;

    InputData() = default;
    InputData(bool light_, bool up_, bool down_) : light(light_), up(up_), down(down_) {}

    friend InputData operator+(const InputData& a, const InputData& b) {
        return {a.light || b.light, a.up || b.up, a.down || b.down};
    }
    friend bool operator==(const InputData&, const InputData&) = default;
};

}  // namespace vollary
