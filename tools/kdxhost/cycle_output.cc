/*
 * Turns the state of the host's tags after a cycle into text for other programs.
 * CycleWriter::write formats the start time once and passes it to the CSV or the JSON form, then
 * flushes the stream. Both forms take flags, time stamps and skip reasons from the Host, so they
 * agree on these. They differ in how they show what is absent, an empty field or null, and only
 * the CSV form follows the hex setting. The one state kept between cycles is whether the CSV
 * header has been written.
 */
#include "tools/kdxhost/cycle_output.h"

#include <cmath>

#include "tools/kdxhost/data_text.h"
#include "tools/kdxhost/table.h"
#include "tools/kdxhost/tag_list.h"
#include "tools/kdxhost/values.h"

namespace kdxhost {
namespace {

// A JSON number: integers without a fraction, others with enough digits to read back.
std::string jsonNumber(double value) {
    char text[64];
    // The limit keeps the conversion to long long in range and below the size where doubles stop
    // holding every integer. 5.0 is written as 5, while 1e15 takes the other branch and is written
    // as 1e+15.
    if (std::floor(value) == value && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    } else {
        std::snprintf(text, sizeof text, "%.9g", value);
    }
    return text;
}

// The time stamp of the gate's value, or an empty text when the gate has none. writeJson turns the
// empty text into null.
std::string gateTime(const Host &host, const TagState &tag) {
    const auto value = host.gateValue(tag);
    if (!value) return "";
    return isoTime(value->unixSeconds * 1000 + value->milliseconds);
}

} // namespace

void CycleWriter::write(const Host &host, std::int64_t cycle, std::int64_t startedMs,
                        const Host::CycleSummary &summary) {
    const std::string time = isoTime(startedMs);
    if (format_ == OutputFormat::Csv) {
        writeCsv(host, cycle, time);
    } else {
        writeJson(host, cycle, time, summary);
    }
    // Output to a pipe or file is usually buffered; flushing here lets a reading program see each
    // cycle when it ends.
    std::fflush(out_);
}

void CycleWriter::writeCsv(const Host &host, std::int64_t cycle, const std::string &time) {
    // One header per writer, not per cycle. It is written with the first cycle, so a watch that
    // ends before that leaves no output.
    if (!headerWritten_) {
        std::fputs("cycle,time,name,driver,address,type,value,result,flag,value_time,not_sampled\n", out_);
        headerWritten_ = true;
    }
    for (const TagState &tag : host.tags()) {
        const auto flag = host.gateFlag(tag);
        std::string type = dataTypeName(tag.definition.dataType);
        // An array shows its length after the type, for example "[4]" for four elements; a single
        // value shows the bare type.
        if (tag.definition.count > 1) type += "[" + std::to_string(tag.definition.count) + "]";
        // The order must match the header line above, column for column.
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
        // An empty line marks the first field. This works because the first field is the cycle
        // number, which is never empty; later empty fields still get their comma.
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
        // Stays null for an array without elements and for a single value that the gate does not
        // have.
        std::string value = "null";
        // Arrays come from the tag's own elements and single values from the gate, so a tag with a
        // count above 1 is an array even if it holds one element.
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
    // The object is built whole and printed with one line end, which keeps one cycle to one line.
    line += "]}";
    std::fprintf(out_, "%s\n", line.c_str());
}

} // namespace kdxhost
