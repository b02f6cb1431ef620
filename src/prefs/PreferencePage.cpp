/*
 * Setters record the title, message, error text and validity and emit stateChanged() so the dialog
 * can redraw. createControl() builds the body from createContents() and then the optional button
 * row, once per page. The store falls back to the container's store.
 */
#include "prefs/PreferencePage.h"

#include "prefs/PreferenceDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace prefs {

PreferencePage::PreferencePage(QString title) : title_(std::move(title)) {}

PreferencePage::~PreferencePage() = default;

void PreferencePage::setTitle(const QString& title) {
    title_ = title;
    emit stateChanged();
}

void PreferencePage::setMessage(const QString& message) {
    message_ = message;
    emit stateChanged();
}

void PreferencePage::setErrorMessage(const QString& message) {
    errorMessage_ = message;
    emit stateChanged();
}

void PreferencePage::setValid(bool valid) {
    // Only a real change updates Apply and emits stateChanged(), so repeated calls with the same
    // value signal nothing.
    if (valid_ == valid) {
        return;
    }
    valid_ = valid;
    if (applyButton_ != nullptr) {
        applyButton_->setEnabled(valid);
    }
    emit stateChanged();
}

PreferenceStore* PreferencePage::preferenceStore() const {
    if (store_ != nullptr) {
        return store_;
    }
    return container_ != nullptr ? container_->preferenceStore() : nullptr;
}

void PreferencePage::createControl() {
    if (controlCreated_) {
        return;
    }
    // The flag is set before anything is built, so a nested call from createContents() returns at
    // once.
    controlCreated_ = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // createContents() may call noDefaultAndApplyButton(), so it has to run before that flag is
    // read below.
    body_ = createContents(this);
    if (body_ != nullptr) {
        layout->addWidget(body_, 1);
    }

    auto* buttonRow = new QWidget(this);
    buttonRow->setObjectName("pageButtonRow");
    auto* rowLayout = new QHBoxLayout(buttonRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // The row sits at the right edge, as the dialog's own buttons do.
    rowLayout->addStretch(1);
    contributeButtons(buttonRow);
    if (defaultAndApplyButtons_) {
        defaultsButton_ = new QPushButton(QStringLiteral("Restore &Defaults"), buttonRow);
        defaultsButton_->setObjectName("defaultsButton");
        connect(defaultsButton_, &QPushButton::clicked, this, [this] { performDefaults(); });
        rowLayout->addWidget(defaultsButton_);
        applyButton_ = new QPushButton(QStringLiteral("&Apply"), buttonRow);
        applyButton_->setObjectName("applyButton");
        // Apply starts in step with the validity, and setValid() keeps it in step afterwards.
        applyButton_->setEnabled(valid_);
        connect(applyButton_, &QPushButton::clicked, this, [this] { performApply(); });
        rowLayout->addWidget(applyButton_);
    }
    // The stretch is always item one, so a count above one means the page or the defaults added
    // something. An empty row is deleted instead of being left as a blank strip.
    if (rowLayout->count() > 1) {
        layout->addWidget(buttonRow);
    } else {
        delete buttonRow;
    }
}

QSize PreferencePage::computeSize() const {
    // A default QSize (-1 by -1) is invalid, so a page without setSize() computes its size each
    // time.
    return size_.isValid() ? size_ : doComputeSize();
}

QSize PreferencePage::doComputeSize() const {
    return sizeHint();
}

} // namespace prefs
