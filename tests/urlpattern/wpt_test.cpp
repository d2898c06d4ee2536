// The web-platform-tests URL pattern data, one test per row, checked as the suite's own
// harness checks it: the compiled component pattern strings, test() and exec() with their
// groups, and the rows whose construction or matching must fail.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "kabuk/url/pattern/url_pattern.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::url {
namespace {

using nlohmann::json;

// Index i means the same component everywhere in this file: the cast to UrlPatternComponent, the
// UrlPatternInit and result member arrays, and the switch in expected_pattern_string. All of them
// must keep this order.
constexpr const char* component_names[] = {"protocol", "username", "password", "hostname",
                                           "port",     "pathname", "search",   "hash"};

// Rows that this implementation is known to fail, with the reason. Each is still run, and
// must still fail: a row that starts passing has to leave this list.
const std::map<std::string, std::string>& known_failures() {
    // The keys are Row::name values as built by load_rows.
    static const std::map<std::string, std::string> rows = {
    };
    return rows;
}

// JSON text may carry lone UTF-16 surrogates ("\ud83d "), which a scalar value string
// cannot hold: they become U+FFFD before parsing, as the conversion to USVString does.
std::string replace_lone_surrogates(const std::string& text) {
    auto hex_at = [&](std::size_t i) -> long {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
        return std::stol(text.substr(i + 2, 4), nullptr, 16);
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escaped backslash is copied as a pair and skipped, so a literal backslash followed by
        // "u" is not mistaken for an escape.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        const long unit = hex_at(i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long next = hex_at(i + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // A valid pair is two six-character escapes. Twelve characters are kept, and i +=
                // 11 plus the loop's ++ moves past both.
                out.append(text, i, 12);
                i += 11;
            } else {
                // A high surrogate with no low one after it becomes one replacement escape. i += 5
                // plus ++ skips its six characters.
                out += "\\ufffd";
                i += 5;
            }
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += "\\ufffd";
            i += 5;
            continue;
        }
        out += text[i];
    }
    return out;
}

struct Row {
    // This is the entry's position in the data array. Skipped entries still count toward it, so
    // the position matches the file.
    std::size_t index;
    json entry;
    std::string name;
};

// This lets gtest print a Row parameter as its JSON.
void PrintTo(const Row& row, std::ostream* os) { *os << row.entry.dump(); }

std::vector<Row> load_rows() {
    // The path comes from a macro, so it is fixed when the test is compiled.
    std::ifstream file(KABUK_URLPATTERN_TESTDATA);
    std::stringstream text;
    text << file.rdbuf();
    const json data = json::parse(replace_lone_surrogates(text.str()));
    std::vector<Row> rows;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Entries that are not objects, and objects that have no pattern, are skipped.
        if (!data[i].is_object() || !data[i].contains("pattern")) continue;
        // The name is "Row<i>_" followed by the letters and digits of the pattern's JSON, with
        // each run of other characters collapsed to one '_', growth stopping once the name is over
        // 60 characters, and trailing '_' removed. At index 3, [{"pathname":"/foo"}] gives
        // Row3_pathname_foo. The index keeps names unique.
        std::string name = "Row" + std::to_string(i) + "_";
        for (char c : data[i]["pattern"].dump()) {
            if (name.size() > 60) break;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
            else if (name.back() != '_') name += '_';
        }
        while (name.back() == '_') name.pop_back();
        rows.push_back(Row{i, data[i], std::move(name)});
    }
    return rows;
}

UrlPatternInit to_init(const json& object) {
    UrlPatternInit init;
    // These eight members are in the same order as component_names. Each one is set only when the
    // object has that key.
    std::optional<std::string>* members[] = {&init.protocol, &init.username, &init.password,
                                             &init.hostname, &init.port,     &init.pathname,
                                             &init.search,   &init.hash};
    for (std::size_t i = 0; i < 8; ++i)
        if (object.contains(component_names[i])) *members[i] = object[component_names[i]].get<std::string>();
    if (object.contains("baseURL")) init.base_url = object["baseURL"].get<std::string>();
    return init;
}

UrlPatternInput to_input(const json& value) {
    // A string is passed as a constructor string, and anything else is read as an init object.
    if (value.is_string()) return value.get<std::string>();
    return to_init(value);
}

// The arguments of a call as the bindings resolve them: input, then a base URL string or the
// options, then the options. nullopt where no overload takes the arguments.
struct Arguments {
    // An empty init is the input used for an empty argument list.
    UrlPatternInput input = UrlPatternInit{};
    std::optional<std::string> base_url;
    UrlPatternOptions options;
};

// This follows the two call shapes (input, base URL string, options) and (input, options). For
// example, ["x", {"ignoreCase":true}] sets ignore_case, while ["x", {}, {}] gives nullopt.
std::optional<Arguments> to_arguments(const json& list) {
    Arguments args;
    if (list.empty()) return args;
    args.input = to_input(list[0]);
    if (list.size() >= 2) {
        if (list[1].is_string()) {
            args.base_url = list[1].get<std::string>();
        } else {
            if (list.size() >= 3) return std::nullopt;
            args.options.ignore_case = list[1].value("ignoreCase", false);
        }
    }
    if (list.size() >= 3) {
        if (!list[2].is_object()) return std::nullopt;
        args.options.ignore_case = list[2].value("ignoreCase", false);
    }
    return args;
}

// This drops the leading '?' or '#' of search and hash. Empty input stays empty.
std::string strip_first(std::string_view v) { return std::string(v.empty() ? v : v.substr(1)); }

// The harness's default for a component pattern that the row does not spell out.
std::string expected_pattern_string(const json& entry, std::size_t which) {
    // The checks run in this order: expected_obj, exactly_empty_components, the init's own value
    // if it is not empty, "*" after an earlier given component, then the base URL's value, then
    // "*".
    const std::string component = component_names[which];
    const json& pattern = entry["pattern"];
    if (entry.contains("expected_obj") && entry["expected_obj"].contains(component))
        return entry["expected_obj"][component].get<std::string>();
    if (entry.contains("exactly_empty_components")) {
        for (const auto& c : entry["exactly_empty_components"])
            if (c == component) return "";
    }
    const bool pattern_is_init = !pattern.empty() && pattern[0].is_object();
    if (pattern_is_init && pattern[0].contains(component) && !pattern[0][component].get<std::string>().empty())
        return pattern[0][component].get<std::string>();
    static const std::map<std::string, std::vector<std::string>> earlier = {
        {"protocol", {}},
        {"hostname", {"protocol"}},
        {"port", {"protocol", "hostname"}},
        {"username", {}},
        {"password", {}},
        {"pathname", {"protocol", "hostname", "port"}},
        {"search", {"protocol", "hostname", "port", "pathname"}},
        {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
    };
    if (pattern_is_init) {
        for (const auto& e : earlier.at(component))
            if (pattern[0].contains(e)) return "*";
    }
    std::optional<std::string> base;
    if (pattern_is_init && pattern[0].contains("baseURL")) base = pattern[0]["baseURL"].get<std::string>();
    else if (pattern.size() > 1 && pattern[1].is_string()) base = pattern[1].get<std::string>();
    // username and password never take a value from the base URL.
    if (base && component != "username" && component != "password") {
        auto url = parse(*base);
        if (url) {
            // The index selects the component: 0 is protocol, 3 hostname, 4 port, 5 pathname, 6
            // search and 7 hash.
            switch (which) {
            case 0: return std::string(url->scheme());
            case 3: return std::string(url->hostname());
            case 4: return std::string(url->port());
            case 5: return std::string(url->pathname());
            case 6: return strip_first(url->search());
            case 7: return strip_first(url->hash());
            default: break;
            }
        }
    }
    return "*";
}

// This maps an index to the result member in component_names order.
const UrlPatternComponentResult& component_of(const UrlPatternResult& r, std::size_t which) {
    const UrlPatternComponentResult* all[] = {&r.protocol, &r.username, &r.password, &r.hostname,
                                              &r.port,     &r.pathname, &r.search,   &r.hash};
    return *all[which];
}

using Groups = std::map<std::string, std::optional<std::string>>;

std::string show(const Groups& groups) {
    std::string out = "{";
    // The map is sorted by key, so the printed groups come out in key order. An undefined value is
    // printed as undefined, not as quotes.
    for (const auto& [k, v] : groups) out += " " + k + "=" + (v ? "\"" + *v + "\"" : "undefined");
    return out + " }";
}

// Runs one row; the failures it finds are reported through `failures`.
void check_row(const json& entry, std::vector<std::string>& failures) {
    // Failures are collected instead of stopping the row, so one row reports every mismatch it
    // has.
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) failures.push_back(what);
    };
    // Such a row passes when its arguments are unusable or when create returns an error.
    const bool construction_fails = entry.contains("expected_obj") && entry["expected_obj"] == "error";
    auto args = to_arguments(entry["pattern"]);
    std::optional<std::expected<UrlPattern, UrlPatternError>> created;
    if (args) created = UrlPattern::create(args->input, args->base_url, args->options);
    if (construction_fails) {
        expect(!created || !created->has_value(), "construction should fail");
        return;
    }
    if (!created || !created->has_value()) {
        // "bad arguments" marks the case where to_arguments found no matching call shape.
        failures.push_back("construction failed: " + (created ? (*created).error().message : "bad arguments"));
        return;
    }
    const UrlPattern& pattern = **created;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::string expected = expected_pattern_string(entry, i);
        // This cast relies on the UrlPatternComponent enumerators being in component_names order.
        const std::string actual = pattern.pattern_string(static_cast<UrlPatternComponent>(i));
        expect(actual == expected, std::string("pattern string of ") + component_names[i] + ": expected \"" +
                                       expected + "\", got \"" + actual + "\"");
    }
    // A row with neither key checks only construction and the pattern strings.
    if (!entry.contains("inputs") && !entry.contains("expected_match")) return;
    // When inputs are missing, an empty array is used, and to_arguments then turns it into one
    // empty init.
    const json inputs = entry.value("inputs", json::array());
    auto call = to_arguments(inputs);
    if (!call) {
        failures.push_back("unusable inputs");
        return;
    }
    std::optional<std::string_view> base;
    if (call->base_url) base = *call->base_url;
    // test and exec are both run on the same arguments, and both must agree with expected_match.
    const auto tested = pattern.test(call->input, base);
    const auto executed = pattern.exec(call->input, base);
    const json& expected_match = entry["expected_match"];
    if (expected_match == "error") {
        expect(!tested.has_value(), "test() should fail");
        expect(!executed.has_value(), "exec() should fail");
        return;
    }
    if (!tested || !executed) {
        failures.push_back("test() or exec() failed: " + (!tested ? tested.error().message : executed.error().message));
        return;
    }
    // A null expected_match means no match is expected. Any object means a match with the given
    // details.
    const bool should_match = !expected_match.is_null();
    expect(*tested == should_match, std::string("test() gave ") + (*tested ? "true" : "false"));
    if (!should_match) {
        expect(!executed->has_value(), "exec() should give null");
        return;
    }
    if (!executed->has_value()) {
        failures.push_back("exec() gave null");
        return;
    }
    const UrlPatternResult& result = **executed;
    const json expected_inputs = expected_match.contains("inputs") ? expected_match["inputs"] : inputs;
    // An empty input list is compared as a single empty init, which is what exec is expected to
    // record for that call.
    const json normalized_inputs = expected_inputs.empty() ? json::array({json::object()}) : expected_inputs;
    if (result.inputs.size() != normalized_inputs.size()) {
        failures.push_back("exec() inputs: expected " + std::to_string(normalized_inputs.size()) + ", got " +
                           std::to_string(result.inputs.size()));
    } else {
        for (std::size_t i = 0; i < result.inputs.size(); ++i) {
            expect(result.inputs[i] == to_input(normalized_inputs[i]),
                   "exec() inputs[" + std::to_string(i) + "] differ");
        }
    }
    for (std::size_t i = 0; i < 8; ++i) {
        const std::string component = component_names[i];
        std::string expected_input;
        Groups expected_groups;
        if (expected_match.contains(component)) {
            const json& obj = expected_match[component];
            expected_input = obj["input"].get<std::string>();
            for (const auto& [k, v] : obj["groups"].items())
                expected_groups[k] = v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
        } else {
            bool exactly_empty = false;
            if (entry.contains("exactly_empty_components")) {
                for (const auto& c : entry["exactly_empty_components"])
                    if (c == component) exactly_empty = true;
            }
            // A component that the row does not mention is expected to have an empty input and the
            // group "0" set to "". A component listed as exactly empty is expected to have no
            // groups.
            if (!exactly_empty) expected_groups["0"] = "";
        }
        const UrlPatternComponentResult& actual = component_of(result, i);
        // The groups are copied into a map so that the comparison ignores their order.
        const Groups actual_groups(actual.groups.begin(), actual.groups.end());
        expect(actual.input == expected_input, "exec() " + component + ".input: expected \"" + expected_input +
                                                   "\", got \"" + actual.input + "\"");
        expect(actual_groups == expected_groups, "exec() " + component + ".groups: expected " +
                                                     show(expected_groups) + ", got " + show(actual_groups));
    }
}

class WptUrlPattern : public testing::TestWithParam<Row> {};

TEST_P(WptUrlPattern, Row) {
    const Row& row = GetParam();
    // Every failure reported below carries the row's JSON.
    SCOPED_TRACE(row.entry.dump());
    std::vector<std::string> failures;
    check_row(row.entry, failures);
    const auto known = known_failures().find(row.name);
    // A known row must still fail. A known row that passes is reported, so the list stays
    // accurate.
    if (known != known_failures().end()) {
        EXPECT_FALSE(failures.empty()) << "known failure (" << known->second
                                       << ") now passes: remove it from the list";
        return;
    }
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Data, WptUrlPattern, testing::ValuesIn(load_rows()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace kabuk::url
