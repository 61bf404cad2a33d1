#pragma once

#include "features/products/presentation/bloc/products_state.h"

#include <QWidget>

class NetworkImageView;

// A product in the products screen: a list card (the thumbnail beside the name, category, price
// and quantity) or a grid card (the thumbnail above them, smaller texts, its border marking the
// selection). Made once and shown again for other products as the list scrolls (setProduct).
// A click, Enter or Space activates it.
class ProductCard : public QWidget
{
    Q_OBJECT
public:
    enum class Style { list, grid };

    explicit ProductCard(Style style, QWidget *parent = nullptr);

    void setProduct(const ProductRef &product, bool selected = false);
    const ProductRef &product() const { return m_product; }
    Style style() const { return m_style; }
    bool isSelected() const { return m_selected; }
    NetworkImageView *thumbnail() const { return m_thumbnail; }

    // What the card writes.
    QString nameText() const;
    QString categoryText() const;
    QString priceText() const;
    QString quantityText() const;  // "5 قطعة"

    // The height a list card needs for its texts and thumbnail at the current scale.
    static int listCardHeight();

    // The thumbnail of a map's "image": an http address is fetched as https, and only so (where
    // https cannot be had the failure icon shows), decoded at `decodeSize`; no address, no request.
    static void showThumbnail(NetworkImageView *view, const nlohmann::json &product, QSize decodeSize);

Q_SIGNALS:
    void activated(const ProductRef &product);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void placeThumbnail();
    QRectF textArea() const;

    Style m_style;
    ProductRef m_product;
    bool m_selected = false;
    bool m_pressed = false;
    NetworkImageView *m_thumbnail;
};
