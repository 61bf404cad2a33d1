#pragma once

#include "features/categories/presentation/bloc/categories_event.h"
#include "features/categories/presentation/bloc/categories_state.h"
#include "kit/bloc/bloc.h"
#include "kit/bloc/paged_list.h"

class CategoriesRepository;

// Lists, pages, adds, renames and deletes categories. Every action ends in a reload of page 1.
// Of first-page loads running at once only the newest publishes: an older answer is dropped,
// as is a next page asked for before it.
class CategoriesBloc : public Bloc<CategoriesEvent, CategoriesState>
{
    Q_OBJECT
public:
    explicit CategoriesBloc(CategoriesRepository &repository, QObject *parent = nullptr);

    // The message for a failure's text ("Exception: …"), by fragments of its lower-case form.
    static QString _handleErrorMessage(const QString &failureText);

    static QString addedMessage() { return QStringLiteral("تمت الإضافة بنجاح"); }
    static QString updatedMessage() { return QStringLiteral("تم التعديل بنجاح"); }
    static QString deletedMessage() { return QStringLiteral("تم الحذف بنجاح"); }

protected:
    QCoro::Task<> mapEvent(CategoriesEvent event) override;

private:
    QCoro::Task<> on(LoadCategories event);
    QCoro::Task<> on(LoadMoreCategories event);
    QCoro::Task<> on(AddCategory event);
    QCoro::Task<> on(UpdateCategory event);
    QCoro::Task<> on(DeleteCategory event);
    // Runs an add, rename or delete and reloads page 1 whatever its outcome.
    QCoro::Task<> runAction(QCoro::Task<void> action, QString successMessage);

    CategoriesRepository &m_repository;
    PagedList m_pages;
    std::vector<CategoryModel> m_all;  // every category loaded since the last first page
};
