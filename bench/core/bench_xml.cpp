// Parsing widget descriptions into trees: QZXMLDocument against libxml2 (xmlReadMemory, which
// builds its tree) and pugixml, on the same generated documents in the same run. Each iteration
// builds the whole tree and frees it again.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <pugixml.hpp>
#include <string>

#include "core/QZString.h"
#include "core/QZXMLDocument.h"

namespace {

// One window with its views, scripts, timers, hot keys and preferences, as widgets write them.
void AppendSection(std::string& out, int n) {
    // The section number goes into the names of the elements, so names stay distinct however many
    // sections a document has.
    const std::string i = std::to_string(n);
    out += "  <!-- Section " + i + ": a window with its views -->\n";
    // The escaped ampersand makes the parser decode an entity inside an attribute: the title reads
    // "Weather & Clock 0" in section 0.
    out += "  <window name=\"main_" + i + "\" title=\"Weather &amp; Clock " + i +
           "\" width=\"240\" height=\"180\" visible=\"1\" level=\"normal\" shadow=\"1\" opacity=\"100%\">\n";
    // Six images with many attributes each. The one with k = 3 gets hOffset 30, vOffset 12 and
    // zOrder 3. The script in onMouseUp must write its operators as entities, since a bare < or &
    // is not allowed in an attribute value.
    for (int k = 0; k < 6; ++k) {
        const std::string j = i + "_" + std::to_string(k);
        out += "    <image src=\"Resources/Images/layer_" + j + ".png\" name=\"layer_" + j + "\" hOffset=\"" +
               std::to_string(10 * k) + "\" vOffset=\"" + std::to_string(4 * k) +
               "\" opacity=\"255\" zOrder=\"" + std::to_string(k) +
               "\" onMouseUp=\"if (system.event.hOffset &lt; 10 &amp;&amp; visible) { toggle('" + j +
               "'); }\" tracking=\"opacity\"/>\n";
    }
    // This image nests three levels of children, and the second menu item carries its script as
    // element text instead of an attribute.
    out += "    <image src=\"Resources/Images/face_" + i + ".png\" name=\"face_" + i +
           "\" hAlign=\"center\">\n"
           "      <contextMenuItems>\n"
           "        <menuItem title=\"Refresh now\" onSelect=\"refresh();\"/>\n"
           "        <menuItem title=\"Show forecast\" checked=\"1\"><onSelect>showForecast(" +
           i +
           ");</onSelect></menuItem>\n"
           "      </contextMenuItems>\n"
           "    </image>\n";
    out +=
        "    <text name=\"label_" + i +
        "\" data=\"Temperature\" font=\"Arial\" size=\"12\" color=\"#FFFFFF\" "
        "bgColor=\"#000000\" bgOpacity=\"0\" hOffset=\"10\" vOffset=\"20\" alignment=\"left\" style=\"bold\" "
        "truncation=\"end\" scrolling=\"off\"/>\n";
    // Here the data is a child element, and its numeric reference decodes to the degree sign, a
    // character outside ASCII that takes two bytes in UTF-8.
    out += "    <text name=\"value_" + i +
           "\" font=\"Verdana\" size=\"24\" color=\"#FFEEDD\">\n"
           "      <data>21&#176;C</data>\n"
           "      <onMouseEnter>value_" +
           i +
           ".color = \"#FF0000\";</onMouseEnter>\n"
           "    </text>\n";
    out += "    <textarea name=\"notes_" + i +
           "\" width=\"200\" height=\"60\" lines=\"4\" columns=\"30\" "
           "editable=\"1\" scrollbar=\"0\" font=\"Courier New\" size=\"10\" bgColor=\"#202020\" "
           "bgOpacity=\"200\"/>\n";
    out += "  </window>\n";
    // Inside CDATA the script keeps its < and && unescaped, and the parser has to take them over
    // as they stand. The text must not contain the closing sequence ]]> before its end.
    out +=
        "  <action trigger=\"onTimer\" interval=\"60\"><![CDATA[\n"
        "    // Refresh the readings of window " +
        i +
        " once a minute.\n"
        "    var now = new Date();\n"
        "    for (var k = 0; k < layers.length && k < 6; k++) {\n"
        "        layers[k].opacity = (now.getSeconds() % 2 == 0) ? 255 : 128;\n"
        "        if (layers[k].hOffset > 100 || layers[k].vOffset < 0) layers[k].hOffset = 0;\n"
        "    }\n"
        "    label_" +
        i +
        ".data = \"Updated \" + now.toLocaleTimeString();\n"
        "  ]]></action>\n";
    out += "  <timer name=\"tick_" + i +
           "\" interval=\"1\" ticking=\"true\">\n"
           "    <onTimerFired>update(" +
           i +
           ");</onTimerFired>\n"
           "  </timer>\n";
    // The remainder keeps the key between F1 and F12: section 11 gets F12 and section 12 starts
    // again with F1.
    out += "  <hotkey name=\"key_" + i + "\" key=\"F" + std::to_string(1 + n % 12) +
           "\" modifier=\"control+shift\"><onKeyDown>refresh();</onKeyDown></hotkey>\n";
    out += "  <preference name=\"units_" + i +
           "\" type=\"popup\" title=\"Units:\" defaultValue=\"Celsius\">\n"
           "    <option>Celsius</option>\n"
           "    <option>Fahrenheit</option>\n"
           "    <description>Choose the units the readings of window " +
           i +
           " are shown in.</description>\n"
           "  </preference>\n"
           "  <preference name=\"city_" +
           i + "\" type=\"text\" title=\"City:\" defaultValue=\"Z&#252;rich\"/>\n";
}

// Writes the fixed head once, adds whole sections until the text has at least targetBytes bytes,
// then closes the root. The result is therefore a little longer than asked, by less than one
// section plus the closing tag, and it stays well-formed because no section is cut.
std::string MakeWidget(size_t targetBytes) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<widget version=\"1.4.2\" minimumVersion=\"2.0\" debug=\"off\">\n"
        "  <option>allowCustomObjectAttributes</option>\n"
        "  <about-box>\n"
        "    <image>Resources/about.png</image>\n"
        "    <about-version font=\"Arial\" size=\"10\" color=\"#FFFFFF\" hOffset=\"20\" vOffset=\"80\">\n"
        "      <shadow color=\"#000000\" hOffset=\"1\" vOffset=\"1\"/>\n"
        "    </about-version>\n"
        "    <about-text data=\"Weather &amp; Clock, a sample widget\" size=\"9\" hOffset=\"20\" "
        "vOffset=\"96\"/>\n"
        "  </about-box>\n";
    // The length is tested before each section, so a target shorter than the head gives a document
    // without sections.
    for (int n = 0; out.size() < targetBytes; ++n) {
        AppendSection(out, n);
    }
    out += "</widget>\n";
    return out;
}

// size is a selector, not a number of bytes: 0 picks the small document and any other value the
// large one. The first call builds both, whichever is asked for. The benchmarks call this ahead of
// their loops, so the building is not timed, and the returned references stay valid until the
// program ends.
const std::string& Document(size_t size) {
    static const std::string small = MakeWidget(30 * 1024);
    static const std::string large = MakeWidget(5 * 1024 * 1024);
    return size == 0 ? small : large;
}

void BM_QZXMLDocument(benchmark::State& state) {
    const std::string& text = Document(static_cast<size_t>(state.range(0)));
    // The conversion to the engine's string type happens once, outside the loop, so that only
    // parsing is measured.
    const QZString input(text);
    for (auto _ : state) {
        // The document is declared inside the loop, so its destructor runs in each iteration and
        // freeing the tree is part of the time.
        QZXMLDocument document;
        const QZXMLError error = document.Parse(input);
        // A code of 0 means that the text was parsed without an error.
        if (error.code != 0) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document.GetRoot());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_libxml2(benchmark::State& state) {
    const std::string& text = Document(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The length is passed as an int, which the 5 MB document fits easily. The returned tree
        // belongs to the caller, and a null pointer reports a text that could not be parsed.
        xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
        if (document == nullptr) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document);
        // Freed within the loop, both to count the cost as for the other two parsers and to keep
        // trees from piling up.
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_pugixml(benchmark::State& state) {
    const std::string& text = Document(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a copy of its own, so the shared text stays unchanged for the next
        // iteration. With the default options pugixml leaves comments and the XML declaration out
        // of its tree, which makes that tree somewhat smaller.
        if (!document.load_buffer(text.data(), text.size())) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Argument 0: the typical description (about 30 KB); 1: the large one (about 5 MB).
BENCHMARK(BM_QZXMLDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_libxml2)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pugixml)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
