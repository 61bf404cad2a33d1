#pragma once

#include "features/products/presentation/bloc/products_state.h"

#include <QWidget>
#include <QCoro/QCoroTask>

class AppGradientBar;
class NetworkImageView;
class ProductsBloc;
class QAbstractButton;
class QLabel;

// One product, read-only: picture, name, category, buy and sell prices, quantity, description.
// As a page it has a title bar with back, edit and delete; in a dialog the content alone. Its own
// state holder only deletes; a deletion closes the page with "deleted", a saved edit with
// "updated", so the products screen reloads.
class ProductDetailsView : public QWidget
{
    Q_OBJECT
public:
    ProductDetailsView(ProductRef product, bool isDialog, QWidget *parent = nullptr);
    ~ProductDetailsView() override;

    static QString deletedResult() { return QStringLiteral("deleted"); }
    static QString updatedResult() { return QStringLiteral("updated"); }

    const ProductRef &product() const { return m_product; }
    bool isDialog() const { return m_isDialog; }
    ProductsBloc *bloc() const { return m_bloc; }
    AppGradientBar *appBar() const { return m_appBar; }
    QAbstractButton *editButton() const { return m_edit; }
    QAbstractButton *deleteButton() const { return m_delete; }
    NetworkImageView *image() const { return m_image; }

    // The shown texts.
    QString nameText() const;
    QString categoryText() const;
    QString buyPriceText() const;
    QString sellPriceText() const;
    QString quantityText() const;
    QString descriptionText() const;

    // The id a deletion would be sent with: the text form of "id" as a positive whole number.
    static std::optional<qint64> deletableId(const nlohmann::json &product);

    QCoro::Task<> _showDeleteDialog();
    QCoro::Task<> _edit();

private:
    void render(const ProductsState &state);
    void react(const ProductsState &state);
    QWidget *_buildBody();
    QWidget *_buildDetailItem(const QString &label, const QString &value, const QColor &color);
    void applyScale();

    ProductRef m_product;
    bool m_isDialog;
    ProductsBloc *m_bloc;
    AppGradientBar *m_appBar = nullptr;
    QAbstractButton *m_edit = nullptr;
    QAbstractButton *m_delete = nullptr;
    QWidget *m_card = nullptr;
    NetworkImageView *m_image = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_category = nullptr;
    QLabel *m_description = nullptr;
    QList<QLabel *> m_values;
};
