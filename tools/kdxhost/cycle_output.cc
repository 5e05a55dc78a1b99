#include "tools/kdxhost/cycle_output.h"

#include <cmath>

#include "tools/kdxhost/table.h"
#include "tools/kdxhost/tag_list.h"
#include "tools/kdxhost/values.h"

namespace kdxhost {
namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t days, int &year, unsigned &month, unsigned &day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    if (value % divisor != 0 && (value < 0) != (divisor < 0)) --quotient;
    return quotient;
}

// A JSON number: integers without a fraction, others with enough digits to read back.
std::string jsonNumber(double value) {
    char text[64];
    if (std::floor(value) == value && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    } else {
        std::snprintf(text, sizeof text, "%.9g", value);
    }
    return text;
}

std::string gateTime(const Host &host, const TagState &tag) {
    const auto value = host.gateValue(tag);
    if (!value) return "";
    return isoTime(value->unixSeconds * 1000 + value->milliseconds);
}

} // namespace

std::string isoTime(std::int64_t unixMilliseconds) {
    const std::int64_t seconds = floorDiv(unixMilliseconds, 1000);
    const std::int64_t days = floorDiv(seconds, 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", year, month, day,
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60), static_cast<int>(unixMilliseconds - seconds * 1000));
    return text;
}

std::string csvField(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string jsonString(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

void CycleWriter::write(const Host &host, std::int64_t cycle, std::int64_t startedMs,
                        const Host::CycleSummary &summary) {
    const std::string time = isoTime(startedMs);
    if (format_ == OutputFormat::Csv) {
        writeCsv(host, cycle, time);
    } else {
        writeJson(host, cycle, time, summary);
    }
    std::fflush(out_);
}

void CycleWriter::writeCsv(const Host &host, std::int64_t cycle, const std::string &time) {
    if (!headerWritten_) {
        std::fputs("cycle,time,name,driver,address,type,value,result,flag,value_time,not_sampled\n", out_);
        headerWritten_ = true;
    }
    for (const TagState &tag : host.tags()) {
        const auto flag = host.gateFlag(tag);
        std::string type = dataTypeName(tag.definition.dataType);
        if (tag.definition.count > 1) type += "[" + std::to_string(tag.definition.count) + "]";
        const std::string fields[] = {
            std::to_string(cycle),
            time,
            csvField(tag.definition.name),
            std::to_string(tag.definition.driverNumber),
            csvField(tag.definition.address),
            type,
            tagValueText(host, tag, hex_, ";"),
            tag.hasResult ? std::to_string(tag.lastResult) : "",
            flag ? std::to_string(*flag) : "",
            gateTime(host, tag),
            csvField(host.sampleSkipReason(tag)),
        };
        std::string line;
        for (const std::string &field : fields) line += (line.empty() ? "" : ",") + field;
        std::fprintf(out_, "%s\n", line.c_str());
    }
}

void CycleWriter::writeJson(const Host &host, std::int64_t cycle, const std::string &time,
                            const Host::CycleSummary &summary) {
    std::string line = "{\"cycle\":" + std::to_string(cycle) + ",\"time\":" + jsonString(time) +
                       ",\"reads\":" + std::to_string(summary.read) + ",\"failed\":" + std::to_string(summary.failed) +
                       ",\"not_sampled\":" + std::to_string(summary.skipped) +
                       ",\"not_due\":" + std::to_string(summary.notDue) + ",\"tags\":[";
    bool first = true;
    for (const TagState &tag : host.tags()) {
        std::string value = "null";
        if (tag.definition.count > 1) {
            if (!tag.elements.empty()) {
                value = "[";
                for (std::size_t k = 0; k < tag.elements.size(); ++k)
                    value += (k > 0 ? "," : "") + jsonNumber(tag.elements[k]);
                value += "]";
            }
        } else if (const auto gate = host.gateValue(tag)) {
            value = jsonNumber(gate->value);
        }
        const auto flag = host.gateFlag(tag);
        const std::string stamp = gateTime(host, tag);
        const std::string reason = host.sampleSkipReason(tag);
        line += (first ? "" : ",");
        first = false;
        line += "{\"name\":" + jsonString(tag.definition.name) +
                ",\"driver\":" + std::to_string(tag.definition.driverNumber) +
                ",\"address\":" + jsonString(tag.definition.address) +
                ",\"type\":" + jsonString(dataTypeName(tag.definition.dataType)) +
                ",\"count\":" + std::to_string(tag.definition.count) + ",\"value\":" + value +
                ",\"result\":" + (tag.hasResult ? std::to_string(tag.lastResult) : "null") +
                ",\"flag\":" + (flag ? std::to_string(*flag) : "null") +
                ",\"value_time\":" + (stamp.empty() ? "null" : jsonString(stamp)) +
                ",\"not_sampled\":" + (reason.empty() ? "null" : jsonString(reason)) + "}";
    }
    line += "]}";
    std::fprintf(out_, "%s\n", line.c_str());
}

} // namespace kdxhost
