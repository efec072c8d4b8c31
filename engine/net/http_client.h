#pragma once
// STUB: contract only; the networking engineer replaces this file and keeps these signatures.
#include <nlohmann/json.hpp>

#include <string>

namespace vollary {

class HttpClient {
public:
    // Advances every request in flight without waiting; called once per frame.
    void poll() {}
    // The requests started since the last call: {"url" (identifier masked), "done", "error"}.
    nlohmann::ordered_json takeDump(const std::string& deviceId) { (void)deviceId; return nlohmann::ordered_json::array(); }
};

}  // namespace vollary
