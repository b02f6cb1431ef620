#include "markdown/convert/Batch.h"

#include "markdown/config/Config.h"
#include "markdown/convert/Convert.h"
#include "markdown/convert/OutputTooLarge.h"
#include "narv/core/Exception.h"
#include "narv/sys/AtomicWrite.h"
#include "narv/sys/DirectoryListing.h"
#include "narv/sys/RegularFile.h"
#include "narv/sys/SpecialPath.h"
#include "vorn/text/markdown/Markdown.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace markdown::convert {

namespace {

using narv::core::IOException;
using vorn::text::markdown::maxTextBytes;

} // namespace

Batch::Batch(Reporter reporter) : reporter_(std::move(reporter)) {}

std::string Batch::outputName(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot != 0) {
        while (dot > 0 && name[dot - 1] == '.') {
            --dot;
        }
        name = name.substr(0, dot);
    }
    return std::string(name) + ".html";
}

std::string Batch::outputPath(std::string_view destination, std::string_view sourceName) {
    std::string path(destination);
    std::replace(path.begin(), path.end(), '/', narv::sys::separator);
    if (path.empty() || path.back() != narv::sys::separator) {
        path += narv::sys::separator;
    }
    return path + outputName(sourceName);
}

void Batch::convertAll() {
    const auto& settings = markdown::config::config();
    narv::io::PathScan scanner = createScanner(reporter_);
    const std::string source = settings.sourceDirectory();
    const auto& files = scanner.sweep(source, true).files();
    if (files.empty()) {
        reporter_("Fond Nothing in " + source, false, reportMilliseconds);
        return;
    }

    // No template file: every document is its own template.
    const std::string templateFile = settings.templateFile();
    std::error_code unknown;
    const bool hasTemplate = !templateFile.empty() && std::filesystem::exists(templateFile, unknown);
    const std::string templateText =
        hasTemplate ? narv::sys::readRegularFile(templateFile, maxTextBytes) : "";
    // The template, however a path leads to it: no output may take its
    // place, or the next batch would wrap its documents in this one's.
    const auto templateIdentity = hasTemplate ? narv::sys::identityOf(templateFile) : std::nullopt;

    // What the sources are, however a path leads to them: no output may
    // take the place of one.
    std::set<narv::sys::FileIdentity> sources;
    for (const auto& file : files) {
        if (const auto identity = narv::sys::identityOf(file.toString())) {
            sources.insert(*identity);
        }
    }

    // Each output of this batch, whatever path leads to it, and its source.
    std::map<narv::sys::FileIdentity, std::string> writtenFrom;
    // One buffer for the texts and one for the outputs, for all files.
    std::string text;
    std::string html;
    for (const auto& file : files) {
        // Only a regular file that the engine accepts is read; anything else
        // fails here, as any unreadable file.
        narv::sys::readRegularFile(file.toString(), maxTextBytes, text);
        // An engine that fails on a document names it, as a file that
        // cannot be read is named.
        try {
            convertDocument(text, templateText, html);
        } catch (const vorn::text::markdown::MarkdownException& e) {
            throw vorn::text::markdown::MarkdownException(file.toString() + " :: " + e.message());
        } catch (const OutputTooLarge& refusal) {
            throw IOException(file.toString() + " :: " + refusal.message());
        }
        const std::string destination = settings.destinationDirectory();
        if (destination.empty()) {
            throw IOException("Destination Directory is required but not discoreved");
        }
        const std::string output = outputPath(destination, file.name());
        const auto existing = narv::sys::identityOf(output);
        if (output == file.toString() || (existing && sources.count(*existing) != 0)) {
            throw IOException(output + " :: is a source file of this batch; it is not overwritten");
        }
        if (existing && existing == templateIdentity) {
            throw IOException(output + " :: is the template of this batch; it is not overwritten");
        }
        // Two sources of one name: the second would silently replace the
        // first one's output.
        const auto earlier = existing ? writtenFrom.find(*existing) : writtenFrom.end();
        if (earlier != writtenFrom.end()) {
            throw IOException(output + " :: already written from " + earlier->second + " in this batch; " +
                              file.toString() + " is not converted");
        }
        // Into a new file renamed over the old output: a failed write never
        // leaves a half-written output in place of the previous one.
        narv::sys::writeFileAtomically(output, html, false);
        if (const auto written = narv::sys::identityOf(output)) {
            writtenFrom.emplace(*written, file.toString());
        }
        reporter_("Saved to " + output, true, reportMilliseconds);
    }
}

bool Batch::run() {
    return runReporting([this] { convertAll(); }, "onConvert catch Exception ", reporter_);
}

} // namespace markdown::convert
