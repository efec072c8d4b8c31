/*
 * Supplies the silent output: open succeeds without keeping the mix callback, and pullsAudio stays
 * false, so AudioSystem does not count it as open.
 */
#include "engine/audio/audio_device.h"

namespace vollary {

namespace {
class NullAudioDevice final : public AudioDevice {
public:
    bool open(int, MixFn, std::string&) override { return true; }
    void close() override {}
    bool pullsAudio() const override { return false; }
    const char* name() const override { return "null"; }
};
}  // namespace

std::unique_ptr<AudioDevice> makeNullAudioDevice() { return std::make_unique<NullAudioDevice>(); }

}  // namespace vollary
