#include <SDL.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <cstring>

#include "engine/audio/audio_device.h"

namespace vollary {

namespace {

#if defined(__linux__)
// ALSA reports its own trouble (no card, no default device) straight to the terminal; the game
// says in one line of its own what happened to the sound. The handler goes into the library SDL
// has loaded, and only when SDL plays through ALSA.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "alsa") != 0) return;
    void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&ignoreAlsaError);
    dlclose(lib);  // SDL keeps its own reference
}
#else
void quietAlsa() {}
#endif
class SdlAudioDevice final : public AudioDevice {
public:
    ~SdlAudioDevice() override { close(); }

    bool open(int sampleRate, MixFn mix, std::string& error) override {
        close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        subsystem_ = true;
        quietAlsa();
        mix_ = std::move(mix);
        SDL_AudioSpec want{};
        want.freq = sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 512;  // ~11 ms: short enough for a chirp to follow the tap
        want.callback = &SdlAudioDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts if the hardware wants another format.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            error = SDL_GetError();
            close();
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void close() override {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);  // waits for a running callback
            device_ = 0;
        }
        if (subsystem_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem_ = false;
        }
        mix_ = nullptr;
    }

    bool pullsAudio() const override { return device_ != 0; }
    const char* name() const override { return "sdl"; }
    void setSuspended(bool suspended) override {
        if (device_ != 0) SDL_PauseAudioDevice(device_, suspended ? 1 : 0);
    }

private:
    static void SDLCALL callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioDevice*>(userdata);
        const int frames = len / static_cast<int>(2 * sizeof(float));
        if (self->mix_) self->mix_(reinterpret_cast<float*>(stream), frames);
        else SDL_memset(stream, 0, static_cast<size_t>(len));
    }

    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    MixFn mix_;
};
}  // namespace

std::unique_ptr<AudioDevice> makeDefaultAudioDevice() { return std::make_unique<SdlAudioDevice>(); }

}  // namespace vollary
