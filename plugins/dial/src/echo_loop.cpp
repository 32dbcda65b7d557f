/*
 * Polls the modem in passes, handing each non-empty text to the source's show callback, and checks
 * for the wanted answer only once a pass has ended in silence or at the limit.
 */
#include "dial/echo_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dial {

int EchoLoop(const EchoSource& source, char* buffer, std::uint32_t& start, EchoUntil until) {
    int answer = 0;
    std::uint32_t elapsed = 0;
    auto finished = [&] {
        return until == EchoUntil::AnyAnswer ? answer != 0 : answer == kAnswerPickedUp;
    };
    do {
        // Each pass starts from no answer, so an unwanted result from an earlier pass is not
        // returned at the limit.
        answer = 0;
        const std::uint32_t passStart = source.tick();
        do {
            buffer[0] = 0;
            const int result = source.echo(buffer, kEchoBufferSize);
            buffer[kEchoBufferSize - 1] = 0;
            if (buffer[0] != 0) source.show(buffer);
            // A picked-up call stays picked up: text that follows CONNECT in the same pass must
            // not hide it, or the call would be up with nobody told.
            if (result != 0 && !(until == EchoUntil::PickedUp && answer == kAnswerPickedUp)) answer = result;
            const std::uint32_t now = source.tick();
            // After a wrap elapsed restarts at 0, so the whole wait can outlast limitMs.
            if (now < start) start = now;
            elapsed = now - start;
        } while (buffer[0] != 0 && elapsed < source.limitMs);
        if (finished() || elapsed >= source.limitMs) break;
        const std::uint32_t took = source.tick() - passStart;
        if (took < kSilentPassMs) {
            // The break above keeps elapsed below limitMs, so neither subtraction can wrap: with
            // took 10, elapsed 4980 and limit 5000, the rest is min(40, 20) = 20 ms.
            const std::uint32_t rest = std::min(kSilentPassMs - took, source.limitMs - elapsed);
            if (source.pause)
                source.pause(rest);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(rest));
        }
    } while (true);
    return answer;
}

int EchoUntilAnswer(const EchoSource& source, char* buffer) {
    std::uint32_t start = source.tick();
    return EchoLoop(source, buffer, start, EchoUntil::AnyAnswer);
}

}  // namespace dial
