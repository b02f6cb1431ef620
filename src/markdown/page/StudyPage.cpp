/*
 * Builds the Study page: a source box above a result box in one grid, with Convert, Copy, Clear
 * and Help buttons. Convert commits the batch page's editors, trims the source and turns it into
 * HTML through convertDocument with an empty template. It shows a non-empty result and enables
 * Copy, and disables Copy when the result is empty. Help fills both boxes through performDefaults
 * with the syntax guide and the engine's rendering of it. The page watches its window's Show event
 * to recompute Copy's state, and takes its size and its commit from batchPage() when one exists.
 */
#include "markdown/page/StudyPage.h"

#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "markdown/convert/Convert.h"
#include "markdown/convert/Reporter.h"
#include "markdown/page/DisabledButton.h"
#include "markdown/page/MarkdownPage.h"
#include "markdown/page/SyntaxGuide.h"
#include "markdown/window/Report.h"
#include "narv/text/Trim.h"
#include "prefs/FocusHolder.h"
#include "vorn/text/markdown/Markdown.h"

#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <memory>

namespace markdown::page {

namespace {

using convert::reportMilliseconds;
using window::report;

// An owned copy of what narv::text::trim yields for the text.
std::string trimmed(const std::string& text) {
    return std::string(narv::text::trim(text));
}

// The box's text as typed. toPlainText() would turn every no-break space
// into a blank; the raw text keeps it, and only its paragraph and line
// separators become line feeds.
std::string textOf(const QPlainTextEdit* box) {
    QString text = box->document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            c = '\n';
        }
    }
    // toStdString encodes the text as UTF-8.
    return text.toStdString();
}

// A multi-line, word-wrapping, editable box that grows with the page.
QPlainTextEdit* createBox(QWidget* parent, const char* name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A scroll bar that is always shown keeps the wrapping width from changing as the text grows
    // past the box.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setFrameShape(QFrame::StyledPanel);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return box;
}

} // namespace

StudyPage::StudyPage() = default;

QWidget* StudyPage::createContents(QWidget* parent) {
    // Called before the contents are built; the page's size is then fixed to what doComputeSize
    // gives, normally the batch page's size.
    noDefaultAndApplyButton();
    setSize(doComputeSize());

    auto* body = new QWidget(parent);
    body->setObjectName("studyBody");
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* sourceLabel = new QLabel(QStringLiteral("Source:"), body);
    sourceLabel->setObjectName("sourceLabel");
    sourceText_ = createBox(body, "sourceText");
    auto* resultLabel = new QLabel(QStringLiteral("Result:"), body);
    resultLabel->setObjectName("resultLabel");
    resultText_ = createBox(body, "resultText");
    grid->addWidget(sourceLabel, 0, 0, Qt::AlignLeft);
    grid->addWidget(sourceText_, 1, 0);
    grid->addWidget(resultLabel, 2, 0, Qt::AlignLeft);
    grid->addWidget(resultText_, 3, 0);
    // Both boxes share the spare height.
    grid->setRowStretch(1, 1);
    grid->setRowStretch(3, 1);

    // The main window's Show, when the tray brings it back.
    parent->window()->installEventFilter(this);
    return body;
}

void StudyPage::contributeButtons(QWidget* buttonRow) {
    // Each button is parented to the row and named for lookup. Its click calls a member handler
    // through a member pointer, and it is added to the row's layout in call order.
    const auto add = [this, buttonRow](const char* label, const char* name, void (StudyPage::*handler)()) {
        auto* button = new QPushButton(QString::fromUtf8(label), buttonRow);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        buttonRow->layout()->addWidget(button);
        return button;
    };
    // Left to right the buttons are Convert, Copy, Clear, Help.
    convertButton_ = add("&Convert", "convertButton", &StudyPage::onConvert);
    convertButton_->setIcon(config::ImageManager::instance().get("soft16.png"));
    // The blanks around the labels are part of them.
    copyButton_ = add(" C&opy ", "copyButton", &StudyPage::onCopy);
    clearButton_ = add(" Cl&ear ", "clearButton", &StudyPage::onClear);
    helpButton_ = add(" &Help ", "helpButton", &StudyPage::onHelp);
}

bool StudyPage::eventFilter(QObject* watched, QEvent* event) {
    // Only the Show of the page's top-level window triggers the recompute. The event then goes on
    // to the base filter and is not consumed here.
    if (event->type() == QEvent::Show && watched == window()) {
        updateCopyButton();
    }
    return prefs::PreferencePage::eventFilter(watched, event);
}

QSize StudyPage::doComputeSize() const {
    const MarkdownPage* batch = batchPage();
    // Without a batch page, the page's own computed size is used.
    return batch != nullptr ? batch->doComputeSize() : prefs::PreferencePage::doComputeSize();
}

bool StudyPage::performOk() {
    MarkdownPage* batch = batchPage();
    // Without a batch page there is nothing to commit, and the call succeeds.
    return batch != nullptr ? batch->performOk() : true;
}

// The source box gets the syntax guide. The result box gets the engine's body for the guide under
// the current switch mask, and an absent body shows as empty. The base defaults run last.
void StudyPage::performDefaults() {
    const std::string& guide = syntaxGuide();
    sourceText_->setPlainText(QString::fromStdString(guide));
    // The engine alone: no template, no macro replaced. Its failure is not
    // caught here.
    const std::string body =
        vorn::text::markdown::Markdown(guide, config::config().flagMask()).body().value_or(std::string());
    resultText_->setPlainText(QString::fromStdString(body));
    prefs::PreferencePage::performDefaults();
}

void StudyPage::updateCopyButton() {
    // Copy is enabled exactly when the trimmed result text is non-empty.
    prefs::FocusHolder::setEnabled(copyButton_, !trimmed(textOf(resultText_)).empty());
}

void StudyPage::onConvert() {
    // The batch page's switches, applied or not, govern this conversion.
    performOk();
    // The button stays disabled for the whole conversion and is enabled again when the handler is
    // left, after an exception too.
    const DisabledButton disabled(convertButton_);
    convert::runReporting(
        [this] {
            // The source is trimmed before it is checked and converted.
            const std::string source = trimmed(textOf(sourceText_));
            if (source.empty()) {
                // An empty source is reported as an error and leaves both the result box and Copy
                // as they were.
                report("Source is empty", false, reportMilliseconds);
                return;
            }
            // An empty template makes the body its own template, as convertDocument specifies.
            const std::string html = convert::convertDocument(source, std::string());
            if (!html.empty()) {
                resultText_->setPlainText(QString::fromStdString(html));
                prefs::FocusHolder::setEnabled(copyButton_, true);
            } else {
                // An empty result leaves the previous result text in place but disables Copy.
                prefs::FocusHolder::setEnabled(copyButton_, false);
            }
        },
        "onConvert catch ", report);
}

void StudyPage::onHelp() {
    // Help replaces whatever the source box held with the syntax guide.
    performDefaults();
}

void StudyPage::onClear() {
    // Only the source is cleared; the result box and Copy's state stay as they were.
    sourceText_->setPlainText(QString());
}

void StudyPage::onCopy() {
    // The trimmed result is copied, not the box's raw text.
    const std::string result = trimmed(textOf(resultText_));
    if (!result.empty()) {
        textToClipboard(result);
    }
}

// Puts text on the system clipboard, with any exception reported as an error; empty text leaves
// the clipboard unchanged.
void textToClipboard(const std::string& text) {
    // Qt's one clipboard of the process, made on first use.
    QClipboard* clipboard = QGuiApplication::clipboard();
    convert::runReporting(
        [&] {
            if (!text.empty()) {
                clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
            }
        },
        "textToClipboard catch ", report);
}

} // namespace markdown::page
