/*
 * Turns schedule text into due times, and times into text and back. EverySchedule and
 * DailySchedule check their input and return the stored form, such as "every 1h30m" or "daily
 * 02:30". ValidSchedule and NextDue read that form through the same two parsers, so what the
 * builders return is what the readers accept. Intervals count elapsed time, daily times follow the
 * machine's local time zone, and TimeText and ParseTime work in UTC.
 */
#include "store/schedule.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace store {

namespace {

constexpr Micros kSecond = 1000000;

// Adds up number-and-unit pairs: "1h30m" gives 3600 + 1800 = 5400. A number without a unit, such
// as "90", is refused, and so is a total of zero or above 366 days.
std::optional<long long> IntervalSeconds(std::string_view s) {
    if (s.empty()) return std::nullopt;
    long long total = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        long long n = 0;
        std::size_t digits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            n = n * 10 + (s[i++] - '0');
            if (++digits > 7) return std::nullopt;
        }
        if (!digits || i == s.size()) return std::nullopt;
        switch (s[i++]) {
            case 'h': total += n * 3600; break;
            case 'm': total += n * 60; break;
            case 's': total += n; break;
            default: return std::nullopt;
        }
    }
    if (total <= 0 || total > 366LL * 86400) return std::nullopt;
    return total;
}

// Carries into larger units, so "90m", read as 5400, is written "1h30m". It needs a positive
// count: zero would give an empty text.
std::string IntervalText(long long s) {
    std::string t;
    if (s >= 3600) t += std::to_string(s / 3600) + "h";
    if (s % 3600 >= 60) t += std::to_string(s % 3600 / 60) + "m";
    if (s % 60) t += std::to_string(s % 60) + "s";
    return t;
}

std::optional<int> DailyMinutes(std::string_view s) {
    if (s.size() != 5 || s[2] != ':') return std::nullopt;
    for (int i : {0, 1, 3, 4})
        if (!std::isdigit(static_cast<unsigned char>(s[static_cast<std::size_t>(i)]))) return std::nullopt;
    const int h = (s[0] - '0') * 10 + (s[1] - '0'), m = (s[3] - '0') * 10 + (s[4] - '0');
    if (h > 23 || m > 59) return std::nullopt;
    return h * 60 + m;
}

}  // namespace

std::optional<std::string> EverySchedule(std::string_view interval) {
    const auto s = IntervalSeconds(interval);
    if (!s) return std::nullopt;
    return "every " + IntervalText(*s);
}

std::optional<std::string> DailySchedule(std::string_view time) {
    if (!DailyMinutes(time)) return std::nullopt;
    return "daily " + std::string(time);
}

bool ValidSchedule(std::string_view text) {
    if (text.substr(0, 6) == "every ") return IntervalSeconds(text.substr(6)).has_value();
    if (text.substr(0, 6) == "daily ") return DailyMinutes(text.substr(6)).has_value();
    return false;
}

Micros NextDue(std::string_view schedule, Micros end) {
    if (schedule.substr(0, 6) == "every ")
        if (const auto s = IntervalSeconds(schedule.substr(6))) return end + *s * kSecond;
    const auto minutes = schedule.substr(0, 6) == "daily " ? DailyMinutes(schedule.substr(6)) : std::nullopt;
    if (!minutes) return end + 86400 * kSecond;  // a schedule from a newer program: once a day
    const std::time_t now = static_cast<std::time_t>(end / kSecond);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = *minutes / 60;
    local.tm_min = *minutes % 60;
    local.tm_sec = 0;
    // -1 makes mktime work out daylight saving for the wanted time instead of taking over the flag
    // that holds now.
    local.tm_isdst = -1;
    std::time_t at = std::mktime(&local);
    // A time equal to now counts as past, so a run that ends exactly at 02:30 is next due
    // tomorrow.
    if (at <= now) {
        ++local.tm_mday;  // mktime folds the day over the month's end
        // The first mktime may have shifted the hour across a daylight saving change, so the
        // wanted clock time is set again for the next day.
        local.tm_hour = *minutes / 60;
        local.tm_min = *minutes % 60;
        local.tm_isdst = -1;
        at = std::mktime(&local);
    }
    return static_cast<Micros>(at) * kSecond;
}

std::string TimeText(Micros t) {
    if (t <= 0) return "";
    const std::time_t s = static_cast<std::time_t>(t / kSecond);
    std::tm utc{};
    gmtime_r(&s, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

std::optional<Micros> ParseTime(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::string t(text);
    if (!t.empty() && t.back() == 'Z') t.pop_back();
    char sep = 0;
    int n = 0;
    if (t.size() == 10) {
        // %n gives the number of characters read, so n != 10 refuses "2024-01-5x", where three
        // numbers are found but a character is left over.
        if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3 || n != 10) return std::nullopt;
    } else if (t.size() == 19 || t.size() == 16) {
        const bool seconds = t.size() == 19;
        // The separator counts as a conversion and %n does not: six numbers and one character make
        // 7.
        const int want = seconds ? 7 : 6;
        const int got = seconds ? std::sscanf(t.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s, &n)
                                : std::sscanf(t.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &n);
        if (got != want || n != static_cast<int>(t.size()) || (sep != 'T' && sep != ' ')) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    std::tm utc{};
    utc.tm_year = y - 1900;
    utc.tm_mon = mo - 1;
    utc.tm_mday = d;
    utc.tm_hour = h;
    utc.tm_min = mi;
    utc.tm_sec = s;
    return static_cast<Micros>(timegm(&utc)) * kSecond;
}

}  // namespace store
