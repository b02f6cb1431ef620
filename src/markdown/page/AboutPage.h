// The "About" page: the product's name, version, update note, home page
// link and support address, with a longer description below. Fixed texts,
// stored scrambled and unscrambled each time the page is built. It shows no
// "Restore &Defaults" or "&Apply" and takes the batch page's size.
#pragma once

#include "prefs/PreferencePage.h"

#include <QSize>

namespace markdown::page {

class AboutPage : public prefs::PreferencePage {
    Q_OBJECT

public:
    AboutPage() = default;

    // The batch page's size; the page's own while there is no batch page.
    QSize doComputeSize() const override;
    // Any mouse button on the home link opens the home page, whatever the
    // link's text has become.
    virtual void onHomeLink();

protected:
    QWidget* createContents(QWidget* parent) override;
};

} // namespace markdown::page
