/*
 * Simulates terminals sharing one line, answering framed requests and losing, damaging or delaying
 * traffic on demand. Line owns the terminals, fault settings, random generator and counters, with
 * one mutex guarding them. An Endpoint is one connection: received decodes bytes into frames, the
 * addressed terminal answers, and the answer waits in the endpoint's queue until takeOutput is
 * called at or after its due time. The caller passes in the time. Each terminal keeps its last
 * answered request, so a repeat gets the stored answer and is not carried out twice.
 */
#include "behaviour.h"

#include <algorithm>
#include <random>

namespace tarvex::sim {

using link::Frame;

struct Line::Impl {
    std::map<char, std::unique_ptr<Terminal>> terminals;
    Faults faults;
    std::mt19937 rng{1};
    LineStats stats;
    std::function<void(const std::string&)> log;

    double chance() { return std::uniform_real_distribution<double>(0, 1)(rng); }
};

Line::Line() : impl_(std::make_unique<Impl>()) {}
Line::~Line() = default;

Terminal& Line::add(char address, Model model, std::string version) {
    std::lock_guard lock(mutex_);
    // An address already in use gets a fresh terminal and the old one is destroyed, so earlier
    // references to it become invalid.
    auto& slot = impl_->terminals[address];
    slot = std::make_unique<Terminal>(address, model, std::move(version));
    return *slot;
}

// Takes no lock itself: edit and Endpoint::Impl::handle call it with mutex_ already held.
Terminal* Line::terminal(char address) {
    auto it = impl_->terminals.find(address);
    return it == impl_->terminals.end() ? nullptr : it->second.get();
}

std::vector<char> Line::addresses() const {
    std::lock_guard lock(mutex_);
    std::vector<char> out;
    for (const auto& [a, t] : impl_->terminals) out.push_back(a);
    return out;
}

bool Line::edit(char address, const std::function<void(Terminal&)>& fn) {
    std::lock_guard lock(mutex_);
    Terminal* t = terminal(address);
    if (!t) return false;
    fn(*t);
    return true;
}

bool Line::inspect(char address, const std::function<void(const Terminal&)>& fn) const {
    std::lock_guard lock(mutex_);
    auto it = impl_->terminals.find(address);
    if (it == impl_->terminals.end()) return false;
    fn(*it->second);
    return true;
}

void Line::setFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    impl_->faults = faults;
    impl_->rng.seed(faults.seed);
}

Faults Line::faults() const {
    std::lock_guard lock(mutex_);
    return impl_->faults;
}

LineStats Line::stats() const {
    std::lock_guard lock(mutex_);
    return impl_->stats;
}

void Line::setLog(std::function<void(const std::string&)> log) {
    std::lock_guard lock(mutex_);
    impl_->log = std::move(log);
}

// ---------------------------------------------------------------------------------------------

struct Endpoint::Impl {
    Line& line;
    link::FrameDecoder decoder;
    struct Out {
        Clock::time_point due;
        Bytes bytes;
    };
    std::vector<Out> out;  // kept in order of due time
    uint64_t framesIn = 0;
    bool cut = false;

    explicit Impl(Line& l) : line(l) {}

    void queue(Bytes bytes, Clock::time_point due) {
        // upper_bound places an answer behind those with the same due time, so undelayed answers
        // keep their order. A delayed one can be overtaken: due at 500 ms, it goes out after a
        // later answer due at 100 ms.
        auto at = std::upper_bound(out.begin(), out.end(), due, [](Clock::time_point d, const Out& o) { return d < o.due; });
        out.insert(at, Out{due, std::move(bytes)});
    }

    void handle(const Frame& request, Clock::time_point now) {
        Line::Impl& L = *line.impl_;
        const Faults& faults = L.faults;
        // The log's lines are built only when someone reads them: describing every frame
        // costs more than answering it.
        auto say = [&](auto&& line) {
            if (L.log) L.log(line());
        };
        ++framesIn;
        ++L.stats.framesIn;
        L.stats.bytesIn += link::kFrameOverhead + request.length;
        // framesIn counts per connection and includes frames lost below; 0 turns the cut off. With
        // cutAfter 3, frames 1 to 3 are handled and the fourth cuts the connection.
        if (faults.cutAfter && framesIn > faults.cutAfter) {
            cut = true;
            say([&] { return "-- connection cut after " + std::to_string(faults.cutAfter) + " frames"; });
            return;
        }
        if (!link::isRequestCode(request.code)) return;  // an answer echoed back: not for us
        // A request lost here leaves the replay cache as it was. Testing drop > 0 first means a
        // fault that is off draws no random number, so it does not shift the sequence for the
        // others.
        if (faults.drop > 0 && L.chance() < faults.drop) {
            ++L.stats.dropped;
            say([&] { return "x> " + link::describeFrame(request) + "  (lost)"; });
            return;
        }
        Terminal* t = line.terminal(char(request.address));
        if (!t) return;
        say([&] { return " > " + link::describeFrame(request); });
        if (t->silent) return;

        // The kept request is compared and replaced in place: no copy of it is made per request.
        ReplayCache& cache = t->replay;
        // cache.request holds the code followed by the data, so 3 data bytes make 4 bytes. The
        // size is compared before the contents, which keeps the reads in bounds. The sequence
        // number alone would not do, since a different request may carry the same one.
        const bool repeated = cache.valid && cache.sequence == request.sequence &&
                              cache.request.size() == 1u + request.length && cache.request[0] == request.code &&
                              std::equal(request.data(), request.data() + request.length, cache.request.begin() + 1);
        Bytes wire;
        if (repeated) {
            ++L.stats.replays;
            wire = cache.answer;
            if (L.log) {
                link::FrameDecoder d;
                Frame kept;
                d.feed(wire.data(), wire.size());
                if (d.next(kept)) L.log(" < " + link::describeFrame(kept) + "  (repeated request: answer replayed)");
            }
        } else {
            Frame answer;
            if (!answerRequest(*t, request, answer, now)) {
                // With no answer there is nothing to replay, so a repeat of this request goes to
                // answerRequest again.
                cache.valid = false;
                return;
            }
            answer.address = request.address;
            answer.sequence = request.sequence;
            uint8_t encoded[link::kMaxFrame];
            wire.assign(encoded, encoded + link::encodeFrame(answer, encoded));
            cache.valid = true;
            cache.sequence = request.sequence;
            cache.request.assign(1, request.code);
            cache.request.insert(cache.request.end(), request.data(), request.data() + request.length);
            // Stored before the faults below touch wire, so a replay starts from the intact
            // answer.
            cache.answer = wire;
            say([&] { return " < " + link::describeFrame(answer); });
        }

        // Unlike with a lost request, the terminal has already acted. The chance is drawn afresh:
        // at drop 0.1 a request and its answer both get through with 0.9 * 0.9 = 0.81.
        if (faults.drop > 0 && L.chance() < faults.drop) {
            ++L.stats.dropped;
            say([] { return std::string("x< answer lost"); });
            return;
        }
        if (faults.corrupt > 0 && L.chance() < faults.corrupt) {
            ++L.stats.corrupted;
            const size_t at = std::uniform_int_distribution<size_t>(0, wire.size() - 1)(L.rng);
            wire[at] ^= uint8_t(1u << std::uniform_int_distribution<int>(0, 7)(L.rng));
            say([] { return std::string("x< answer corrupted"); });
        }
        if (faults.garbage > 0 && L.chance() < faults.garbage) {
            const int n = std::uniform_int_distribution<int>(1, 8)(L.rng);
            Bytes noise;
            for (int i = 0; i < n; ++i) noise.push_back(uint8_t(L.rng()));
            wire.insert(wire.begin(), noise.begin(), noise.end());
        }
        Clock::time_point due = now;
        if (faults.delay > 0 && L.chance() < faults.delay) {
            ++L.stats.delayed;
            due += std::chrono::milliseconds(faults.delayMs);
        }
        ++L.stats.framesOut;
        L.stats.bytesOut += wire.size();
        queue(std::move(wire), due);
    }
};

Endpoint::Endpoint(Line& line) : impl_(std::make_unique<Impl>(line)) {
    std::lock_guard lock(line.mutex_);
    ++line.impl_->stats.connections;
    // A new PC connection starts a new session: no request of the old one is repeated.
    for (auto& [a, t] : line.impl_->terminals) t->replay = {};
}

Endpoint::~Endpoint() = default;

void Endpoint::received(const uint8_t* data, size_t size, Clock::time_point now) {
    std::lock_guard lock(impl_->line.mutex_);
    if (impl_->cut) return;
    // One block may hold several frames and handling one can set cut, so the flag is tested again
    // before each.
    impl_->decoder.feedAll(data, size, [&](const Frame& f) {
        if (!impl_->cut) impl_->handle(f, now);
    });
}

// Takes no lock, so it must not run at the same time as received, which fills the same queue.
// Output is appended to out, and the loop may stop at the first answer not yet due because the
// queue is sorted.
void Endpoint::takeOutput(Bytes& out, Clock::time_point now) {
    auto& q = impl_->out;
    size_t n = 0;
    while (n < q.size() && q[n].due <= now) {
        out.insert(out.end(), q[n].bytes.begin(), q[n].bytes.end());
        ++n;
    }
    q.erase(q.begin(), q.begin() + long(n));
}

std::optional<Clock::time_point> Endpoint::nextDue() const {
    if (impl_->out.empty()) return std::nullopt;
    return impl_->out.front().due;
}

bool Endpoint::cut() const { return impl_->cut; }

}  // namespace tarvex::sim
