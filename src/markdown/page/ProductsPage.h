// The "Products" page: the maker's other products, each with its name, its
// features and a link to its web page, separated by lines. Fixed texts,
// stored scrambled and unscrambled each time the page is built. It shows no
// "Restore &Defaults" or "&Apply"; its size follows its rows.
#pragma once

#include "prefs/PreferencePage.h"

#include <array>
#include <string>
#include <vector>

namespace narv::gui::swt {
class LinkText;
}

namespace markdown::page {

// One row: the product's name, its features, the address of its web page.
using ProductRow = std::array<std::string, 3>;

// The maker's products, unscrambled anew at every call.
std::vector<ProductRow> productTable();

class ProductsPage : public prefs::PreferencePage {
    Q_OBJECT

public:
    ProductsPage() = default;

    // Opens exactly the text that the pressed link holds at that moment.
    virtual void onLink(narv::gui::swt::LinkText* link);

protected:
    QWidget* createContents(QWidget* parent) override;
    // The rows the page shows: productTable().
    virtual std::vector<ProductRow> rows() const { return productTable(); }
};

} // namespace markdown::page
