// The "Study" page: Markdown typed or pasted into the "Source:" box becomes
// HTML in the "Result:" box, which " C&opy " puts on the clipboard. The page
// has no settings of its own: every conversion first commits the batch
// page's editors, so that the engine switches shown there apply here too.
#pragma once

#include "prefs/PreferencePage.h"

#include <QSize>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace markdown::page {

class StudyPage : public prefs::PreferencePage {
    Q_OBJECT

public:
    StudyPage();

    // The batch page's size.
    QSize doComputeSize() const override;
    // " &Help ": the syntax guide into the source box and the engine's HTML
    // body of it, no macro replaced, into the result box. Raises what the
    // engine raises.
    void performDefaults() override;
    // Commits the batch page's editors.
    bool performOk() override;

    // " C&opy " is enabled while the result box holds more than blanks. Its
    // focus never passes to " Cl&ear " (prefs::FocusHolder).
    void updateCopyButton();
    // "&Convert": the source box's text, trimmed, through the conversion
    // with an empty template into the result box.
    void onConvert();
    void onHelp();
    // Empties the source box only.
    void onClear();
    // The result box's text, trimmed, to the clipboard unless it is empty.
    void onCopy();

    QPushButton* convertButton() const noexcept { return convertButton_; }
    QPushButton* copyButton() const noexcept { return copyButton_; }
    QPushButton* clearButton() const noexcept { return clearButton_; }
    QPushButton* helpButton() const noexcept { return helpButton_; }
    QPlainTextEdit* sourceText() const noexcept { return sourceText_; }
    QPlainTextEdit* resultText() const noexcept { return resultText_; }

protected:
    void contributeButtons(QWidget* buttonRow) override;
    QWidget* createContents(QWidget* parent) override;
    // The Show event of the window that holds the page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* convertButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPlainTextEdit* sourceText_ = nullptr;
    QPlainTextEdit* resultText_ = nullptr;
};

// Replaces the process-wide clipboard's contents by the text, as plain text;
// an empty text changes nothing. A failure is reported as an error.
void textToClipboard(const std::string& text);

} // namespace markdown::page
