// One batch conversion, without the page that starts it: every file under
// the source directory that passes the batch filters becomes
// "<name>.html" directly in the destination directory, wrapped in the
// template with its macros filled in. Status texts go to a reporter, so a
// batch runs (and is measured) without a window.
#pragma once

#include "markdown/convert/BatchFilters.h"

#include <string>
#include <string_view>

namespace markdown::convert {

class Batch {
public:
    explicit Batch(Reporter reporter);
    virtual ~Batch() = default;

    // The batch. Source directory, filters and template are read once at the
    // start; the destination directory and the engine switches again for
    // every file. Nothing found: "Fond Nothing in " and the source directory
    // is reported as an error. Each output is reported as "Saved to " and its
    // path. The first failure ends the batch as an exception; outputs written
    // before it remain. An output that would replace a source file of the
    // batch, its template, or an output this batch wrote from another
    // source (whatever path leads to them) is refused as such a failure,
    // before anything is written over it. Sources and the template are read
    // only when they are regular files no larger than the engine accepts. An
    // output replaces its old file in one step, so a failed write leaves the
    // old one as it was.
    virtual void convertAll();

    // convertAll; a failure is reported as an error,
    // "onConvert catch Exception " and its message. False only after such a
    // failure: a batch that found nothing ("Fond Nothing in ", reported as
    // an error too) gives true.
    bool run();

    // The source file's name without its extension, then ".html". The
    // extension starts at the last '.', or at the first of the dots standing
    // together there; a name whose only '.' leads has none.
    static std::string outputName(std::string_view name);
    // The destination directory and the output name with one separator
    // between them; '/' becomes the platform's separator.
    static std::string outputPath(std::string_view destination, std::string_view sourceName);

private:
    Reporter reporter_;
};

} // namespace markdown::convert
