#pragma once

#include <QAbstractButton>

class NetworkImageView;
class QImage;

// The product form's picture: the picture just picked, else the product's own picture, else a
// prompt to add one. Pressing it asks for a source.
class ProductPictureArea : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ProductPictureArea(QWidget *parent = nullptr);

    void showPicked(const QImage &image);
    // The product's picture address (decoded at most 200 x 200); empty: the prompt.
    void showAddress(const QString &address);
    bool showsPrompt() const;
    NetworkImageView *image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    NetworkImageView *m_image;
};
