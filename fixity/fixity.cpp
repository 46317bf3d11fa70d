/*
 * Turns the records of a run into two texts, each built whole in memory and returned: a checksum
 * manifest and an XML report. Both go through the files in the order given and show a file's name
 * where it has no path. The manifest escapes paths its own way, while the XML side sends its free
 * text through one escaping function. Nothing here reads a file or computes a digest.
 */
#include "fixity/fixity.h"

namespace {

// A path as sha256sum writes it: a backslash as "\\", a line break as "\n";
// *escaped when either was there.
std::string ManifestPath(const std::string& path, bool* escaped) {
    std::string out;
    *escaped = false;
    for (char c : path) {
        if (c == '\\' || c == '\n' || c == '\r') {
            *escaped = true;
            out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// Text for XML: the five marks escaped, and every control character but tab
// and line breaks (which XML 1.0 cannot carry) as U+FFFD.
std::string Xml(const std::string& text) {
    std::string out;
    // Unsigned, so that the bytes of a UTF-8 sequence, 0x80 and up, do not count as negative and
    // fall under the test for control characters; they pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "\xEF\xBF\xBD";
            else
                out += char(c);
        }
    }
    return out;
}

// Only `text` is escaped: `name` goes in as it stands, so it must be a valid element name.
std::string Element(const char* name, const std::string& text) {
    return std::string("<") + name + ">" + Xml(text) + "</" + name + ">";
}

// Each digest ends its own line, and no digests give an empty string, so callers append the result
// without a test.
std::string Digests(const std::vector<NamedDigest>& digests, const char* indent) {
    std::string out;
    for (const NamedDigest& d : digests)
        out += std::string(indent) + "<hashdigest type=\"" + Xml(d.first) + "\">" + Xml(d.second) +
               "</hashdigest>\n";
    return out;
}

}  // namespace

std::string ManifestText(const std::vector<FixityFile>& files) {
    std::string text;
    for (const FixityFile& f : files) {
        // A partial file is listed too: its digest is of the bytes written, so it matches what
        // stands at the path. A whole file without a path or a digest gets no line at all.
        const bool listed =
            !f.path.empty() && !f.digests.empty() && (f.state == "whole" || f.state == "partial");
        bool escaped = false;
        const std::string shown = ManifestPath(f.path.empty() ? f.name : f.path, &escaped);
        // The leading backslash tells sha256sum to undo the escapes in the path.
        if (listed) text += (escaped ? "\\" : "") + f.digests.front().second + "  " + shown + "\n";
        // A partial file thus has two lines: with 300 of 500 bytes written to a.txt, its digest
        // line, then "# partial: a.txt (300 of 500 bytes)".
        if (f.state != "whole")
            text += "# " + f.state + ": " + shown + " (" + std::to_string(f.bytes) + " of " +
                    std::to_string(f.size) + " bytes" + (f.why.empty() ? "" : "; " + f.why) + ")\n";
    }
    return text;
}

std::string DfxmlText(const FixityCreator& creator, const std::vector<FixityVolume>& volumes,
                      const std::vector<FixityFile>& files) {
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<dfxml xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\"\n"
        "       xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
        "       xmlns:tav=\"urn:x-tavrin-unpackage:fixity\" version=\"1.0\">\n"
        "  <metadata><dc:type>Package extraction</dc:type></metadata>\n"
        "  <creator version=\"1.0\">\n"
        "    " +
        Element("program", creator.program) +
        "\n"
        "    " +
        Element("version", creator.version) +
        "\n"
        "    <execution_environment>" +
        Element("command_line", creator.commandLine) +
        "</execution_environment>\n"
        "  </creator>\n";
    for (const FixityVolume& v : volumes)
        x += "  <source>\n    " + Element("image_filename", v.path) + "\n    " +
             Element("imagesize", std::to_string(v.size)) + "\n    " +
             Element("tav:disk", std::to_string(v.disk)) + "\n" + Digests(v.digests, "    ") +
             "  </source>\n";
    for (const FixityFile& f : files) {
        x += "  <fileobject>\n    " + Element("filename", f.path.empty() ? f.name : f.path) +
             "\n    " + Element("filesize", std::to_string(f.size)) + "\n";
        if (!f.mtime.empty()) x += "    " + Element("mtime", f.mtime) + "\n";
        x += Digests(f.digests, "    ");
        if (!f.runs.empty()) {
            x += "    <byte_runs>\n";
            // An img_offset counts from the start of its own volume, so it locates the data only
            // together with tav:disk. A piece stored in 40 bytes that gives 100 has len 40 and
            // uncompressed_len 100.
            for (const FixityRun& r : f.runs)
                x += "      <byte_run img_offset=\"" + std::to_string(r.volumeOffset) +
                     "\" len=\"" + std::to_string(r.stored) + "\" file_offset=\"" +
                     std::to_string(r.fileOffset) + "\" uncompressed_len=\"" +
                     std::to_string(r.length) + "\" tav:disk=\"" + std::to_string(r.disk) +
                     "\"/>\n";
            x += "    </byte_runs>\n";
        }
        x += "    " + Element("tav:state", f.state) + "\n";
        // Without tav:bytes, a reader may take it that the file is whole and its count equals
        // filesize.
        if (f.bytes != f.size || f.state != "whole")
            x += "    " + Element("tav:bytes", std::to_string(f.bytes)) + "\n";
        if (!f.why.empty()) x += "    " + Element("tav:why", f.why) + "\n";
        x += "  </fileobject>\n";
    }
    return x + "</dfxml>\n";
}
