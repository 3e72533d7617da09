/*
 * Builds a modal colour picker out of push-button swatches. Each swatch is named "color-N" after
 * its index, so swatch() can find it by name. Every swatch, and the ByLayer and ByBlock buttons
 * (indexes 256 and 0), calls choose(). choose() stores the index, updates the label and enables OK
 * only once an index is chosen. chosenIndex() gives the result after the dialog closes. ByLayer
 * and ByBlock are disabled unless the caller allows them.
 */
#include "color_palette.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "arxhost/color_index.h"

namespace arxhost::window {
namespace {

constexpr int kByBlock = 0;
constexpr int kByLayer = 256;

QString indexName(int index) {
    if (index == kByBlock) return "ByBlock";
    if (index == kByLayer) return "ByLayer";
    return QString::number(index);
}

}  // namespace

ColorPalette::ColorPalette(int initialIndex, bool allowByLayerBlock, QWidget* parent)
    : QDialog(parent), chosen_(initialIndex) {
    setObjectName("color-palette");
    setWindowTitle("Select Color");
    auto* layout = new QVBoxLayout(this);

    // The shades: one column per hue (ten indexes each), rows from light to dark.
    auto* shades = new QGridLayout;
    shades->setSpacing(1);
    // Column (index - 10) / 10, row (index - 10) % 10. Index 10 sits at the top of column 0 and
    // 249 at the bottom of column 23: 24 columns of 10.
    for (int index = 10; index <= 249; ++index) {
        const int hue = (index - 10) / 10, shade = (index - 10) % 10;
        shades->addWidget(makeSwatch(index), shade, hue);
    }
    layout->addLayout(shades);

    auto* standard = new QHBoxLayout;
    standard->setSpacing(1);
    for (int index = 1; index <= 9; ++index) standard->addWidget(makeSwatch(index));
    standard->addSpacing(16);
    for (int index = 250; index <= 255; ++index) standard->addWidget(makeSwatch(index));
    standard->addStretch();
    layout->addLayout(standard);

    auto* logical = new QHBoxLayout;
    for (int index : {kByLayer, kByBlock}) {
        auto* b = new QPushButton(indexName(index), this);
        b->setObjectName(QString("color-%1").arg(index));
        b->setEnabled(allowByLayerBlock);
        connect(b, &QPushButton::clicked, this, [this, index] { choose(index); });
        logical->addWidget(b);
    }
    shown_ = new QLabel(this);
    shown_->setObjectName("color-chosen");
    logical->addStretch();
    logical->addWidget(shown_);
    layout->addLayout(logical);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // choose runs last because it writes to shown_ and ok_, created above. An initial index
    // outside the allowed range, such as 256 when ByLayer is not allowed, becomes -1 and leaves OK
    // disabled.
    const int lowest = allowByLayerBlock ? kByBlock : 1;
    const int highest = allowByLayerBlock ? kByLayer : 255;
    choose(initialIndex >= lowest && initialIndex <= highest ? initialIndex : -1);
}

QPushButton* ColorPalette::makeSwatch(int index) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString("color-%1").arg(index));
    b->setFixedSize(14, 14);
    b->setToolTip(QString("Index color: %1").arg(index));
    const std::uint32_t rgb = arxhostColorIndexToRgb(index);
    b->setStyleSheet(
        QString("background-color: #%1; border: 1px solid #404040;").arg(rgb, 6, 16, QChar('0')));
    // Without this, a focused swatch would act as the default button and take the Enter key.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, index] { choose(index); });
    return b;
}

QPushButton* ColorPalette::swatch(int index) const {
    return findChild<QPushButton*>(QString("color-%1").arg(index));
}

void ColorPalette::choose(int index) {
    chosen_ = index;
    shown_->setText(index < 0 ? QString("No color chosen")
                              : QString("Index color: %1").arg(indexName(index)));
    ok_->setEnabled(index >= 0);
}

}  // namespace arxhost::window
