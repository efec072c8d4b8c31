// Sound in the browser: a Web Audio context whose script node pulls mixed frames from the game on
// the page's own thread. Browsers keep a new context suspended until the player touches the page,
// so the first tap, click or key press resumes it.
#include <emscripten.h>

#include <vector>

#include "engine/audio/audio_device.h"

namespace vollary {
namespace {

class WebAudioDevice;
// The exported fill function receives only a frame count, so it finds the device through this
// pointer.
WebAudioDevice* gOpen = nullptr;  // the page has one output

class WebAudioDevice final : public AudioDevice {
public:
    ~WebAudioDevice() override { close(); }
    bool open(int sampleRate, MixFn mix, std::string& error) override;
    void close() override;
    bool pullsAudio() const override { return open_; }
    const char* name() const override { return "webaudio"; }
    void setSuspended(bool suspended) override;

    float* fill(int frames) {
        // Each frame is two floats, left then right, so 2048 frames need 4096. Zeroing them first
        // leaves silence when there is no mixer, and the returned pointer holds until the next
        // call.
        buffer_.assign(static_cast<size_t>(frames) * 2, 0.f);
        if (mix_) mix_(buffer_.data(), frames);
        return buffer_.data();
    }

private:
    bool open_ = false;
    MixFn mix_;
    std::vector<float> buffer_;
};

}  // namespace
}  // namespace vollary

extern "C" EMSCRIPTEN_KEEPALIVE float* vollary_web_audio_fill(int frames) {
    if (!vollary::gOpen) return nullptr;
    return vollary::gOpen->fill(frames);
}

// clang-format off
EM_JS(int, vollary_web_audio_open, (int sampleRate), {
    var Ctx = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Ctx) return 0;
    try {
        var ctx = new Ctx({ sampleRate: sampleRate });
        var node = ctx.createScriptProcessor(2048, 0, 2);
        node.onaudioprocess = function(e) {
            var left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
            var n = left.length;
            var ptr = _vollary_web_audio_fill(n);
            if (!ptr) { left.fill(0); right.fill(0); return; }
            var base = ptr >> 2;
            for (var i = 0; i < n; ++i) { left[i] = HEAPF32[base + 2 * i]; right[i] = HEAPF32[base + 2 * i + 1]; }
        };
        node.connect(ctx.destination);
        // A gesture starts a new context; a context suspended while the page was hidden waits for
        // the page to be shown again.
        var resume = function() { if (ctx.state !== 'running' && !Module.vollaryAudio.held) ctx.resume(); };
        ['pointerdown', 'touchstart', 'keydown', 'mousedown'].forEach(function(t) {
            document.addEventListener(t, resume, { capture: true });
        });
        Module.vollaryAudio = { ctx: ctx, node: node, resume: resume, held: false };
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, vollary_web_audio_hold, (int held), {
    var a = Module.vollaryAudio;
    if (!a) return;
    a.held = !!held;
    if (held) a.ctx.suspend();
    else a.ctx.resume();
});

EM_JS(void, vollary_web_audio_close, (), {
    var a = Module.vollaryAudio;
    if (!a) return;
    ['pointerdown', 'touchstart', 'keydown', 'mousedown'].forEach(function(t) {
        document.removeEventListener(t, a.resume, { capture: true });
    });
    a.node.disconnect();
    a.ctx.close();
    Module.vollaryAudio = null;
});
// clang-format on

namespace vollary {
namespace {

bool WebAudioDevice::open(int sampleRate, MixFn mix, std::string& error) {
    // Closing first lets a device reopen itself; if gOpen is still set afterwards, another device
    // holds the output.
    close();
    if (gOpen) {
        error = "the page's audio output is already open";
        return false;
    }
    if (!vollary_web_audio_open(sampleRate)) {
        error = "this browser has no Web Audio";
        return false;
    }
    // Setting this after the context exists is soon enough, since the audio callback shares this
    // thread and cannot run until control returns to the browser.
    mix_ = std::move(mix);
    open_ = true;
    gOpen = this;
    return true;
}

void WebAudioDevice::setSuspended(bool suspended) {
    if (open_) vollary_web_audio_hold(suspended ? 1 : 0);
}

void WebAudioDevice::close() {
    // Makes repeated calls harmless, including the destructor's after an explicit close.
    if (!open_) return;
    vollary_web_audio_close();
    open_ = false;
    mix_ = nullptr;
    if (gOpen == this) gOpen = nullptr;
}

}  // namespace

std::unique_ptr<AudioDevice> makeDefaultAudioDevice() { return std::make_unique<WebAudioDevice>(); }

}  // namespace vollary
