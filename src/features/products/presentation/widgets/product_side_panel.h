#pragma once

#include "features/products/presentation/bloc/products_state.h"

#include <QWidget>

class NetworkImageView;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The details of the product selected in the desktop grid, beside it: the picture, name and
// category, the buy and sell prices and the quantity, the description, and the edit and delete
// buttons. It keeps nothing but the map it shows; the products screen acts on its signals.
class ProductSidePanel : public QWidget
{
    Q_OBJECT
public:
    explicit ProductSidePanel(QWidget *parent = nullptr);

    void setProduct(const ProductRef &product);
    const ProductRef &product() const { return m_product; }

    // The texts of the figures box and the description, as shown.
    QString buyPriceText() const;
    QString sellPriceText() const;
    QString quantityText() const;
    bool showsDescription() const;
    NetworkImageView *image() const { return m_image; }
    // The picture's box (logical pixels), which it is decoded at.
    QSize imageBoxSize() const;

    // One row of the figures box: the label at its start, the value at its end in `color`.
    static QWidget *_panelInfoRow(const QString &label, const QString &value, const QColor &color,
                                  QWidget *parent = nullptr);

Q_SIGNALS:
    void closeRequested();
    void editRequested(const ProductRef &product);
    void deleteRequested(const ProductRef &product);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _buildProductImagePanel(const std::optional<QString> &image);
    void applyScale();

    ProductRef m_product;
    QWidget *m_header;
    QLabel *m_title;
    QPushButton *m_close;
    NetworkImageView *m_image;
    QLabel *m_name;
    QLabel *m_category;
    QWidget *m_figures;
    QVBoxLayout *m_figuresLayout;
    QWidget *m_description;
    QLabel *m_descriptionHeading;
    QLabel *m_descriptionText;
    QWidget *m_footer;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QWidget *m_content;
};
