/*
 * Turns an exception into log text, recursing through fullText() so that a chain of inner
 * exceptions is spelled out to its end.
 */
#include "game/ranking/ranking_exceptions.h"

namespace vollary {

std::string exceptionFullText(const std::exception& e) {
    if (auto* r = dynamic_cast<const RankingExceptionBase*>(&e)) return r->fullText();
    return e.what();
}

namespace detail {
std::string describeException(const std::exception_ptr& e) {
    try {
        // Rethrowing reveals the held type; e must not be null.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return exceptionFullText(ex);
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace detail

}  // namespace vollary
