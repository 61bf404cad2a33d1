/*
 * Edits the name of one category and saves it through a bloc of its own, separate from the list's.
 * The category given at construction, or its absence, settles the texts, the prefilled name and
 * the event that submit sends. Each state change runs render, which works out the busy look and
 * the save button, and then react, which shows notices and closes the form on success. Typing runs
 * render alone, since the button also depends on the text.
 */
#include "features/categories/presentation/views/category_form_view.h"

#include "core/di/service_locator.h"
#include "core/utils/validators.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/busy_veil.h"
#include "core/widgets/page_route.h"
#include "core/widgets/ui_helpers.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/categories/presentation/bloc/categories_bloc.h"
#include "kit/ui/screen_scale.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Used for the label and handed to the required check, so both call the field by the same words.
const QString kFieldName = QStringLiteral("اسم التصنيف");
}

CategoryFormView::CategoryFormView(std::optional<CategoryModel> category, QWidget *parent)
    : QWidget(parent), m_category(std::move(category))
{
    setObjectName(QStringLiteral("category_form"));
    setMinimumWidth(440);
    const QString title = isEditing() ? QStringLiteral("تعديل تصنيف") : QStringLiteral("إضافة تصنيف");
    setWindowTitle(title);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_bloc = new CategoriesBloc(sl.get<CategoriesRepository>(), this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_appBar = new AppGradientBar(title, true, AppGradientBar::darkGradient(), this);
    root->addWidget(m_appBar);

    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    m_name = new AppTextField(kFieldName + QStringLiteral(" *"), QStringLiteral("مثال: بيجامات ..."), nullptr,
                              Qt::ImhNone, 1, m_body);
    m_name->setObjectName(QStringLiteral("category_name"));
    column->addWidget(m_name);
    m_save = new AppPrimaryButton(isEditing() ? QStringLiteral("تحديث التصنيف") : QStringLiteral("حفظ التصنيف"),
                                  [this] { submit(); }, false, m_body);
    m_save->setObjectName(QStringLiteral("category_save"));
    column->addWidget(m_save);
    column->addStretch(1);
    root->addWidget(m_body, 1);
    // the form at 60 % while it saves, over its white page
    m_dim = new BusyVeil(m_body, Qt::white);

    // Filled in before textChanged is connected, so it is the direct call to render below that
    // enables the button for a name already there.
    if (m_category)
        m_name->lineEdit()->setText(m_category->name);
    connect(m_name->lineEdit(), &QLineEdit::textChanged, this, [this] { render(m_bloc->state()); });
    // Return obeys the same rule as the button, so it does nothing while the name is blank or a
    // save is running.
    connect(m_name->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_save->isEnabled())
            submit();
    });

    ScreenScale::instance().bind(this, [this] { applyScale(); });
    render(m_bloc->state());
    connect(m_bloc, &BlocBase::stateChanged, this, [this] {
        render(m_bloc->state());
        react(m_bloc->state());
    });
}

CategoryFormView::~CategoryFormView()
{
    // Closed before the members that render and react use are gone.
    m_bloc->close();
}

bool CategoryFormView::isDimmed() const
{
    return m_dim->isVeiled();
}

void CategoryFormView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_body->layout()->setContentsMargins(s.wi(20), s.hi(20), s.wi(20), s.hi(20));
    m_body->layout()->setSpacing(s.hi(20));
}

void CategoryFormView::render(const CategoriesState &state)
{
    const bool loading = std::holds_alternative<CategoriesLoading>(state);
    m_dim->setVeiled(loading);
    // Disabling the body also disables the field and the button inside it.
    m_body->setEnabled(!loading);
    m_save->setLoading(loading);
    // The trimmed text decides, so a name of three spaces keeps the button off.
    m_save->setEnabled(!loading && !m_name->text().trimmed().isEmpty());
}

void CategoryFormView::react(const CategoriesState &state)
{
    if (const auto *error = std::get_if<CategoriesError>(&state)) {
        showAppSnackBar(this, error->message, true);
    } else if (const auto *failure = std::get_if<CategoryActionFailure>(&state)) {
        // The bloc reloads page 1 after a failed save too, so the form turns busy once more until
        // that load ends.
        showAppSnackBar(this, failure->message, true);
    } else if (const auto *success = std::get_if<CategoryActionSuccess>(&state)) {
        showAppSnackBar(this, success->message, false);
        // The categories view reloads whatever value the form closes with.
        PageRoute::closePage(this, true);
    }
}

// Public, so it can be reached past a disabled button; that is why it checks the name itself.
void CategoryFormView::submit()
{
    const QString text = m_name->text();
    const std::optional<QString> error = Validators::required(text, kFieldName);
    // Also runs when the check passes, with an empty text that replaces an earlier error.
    m_name->setErrorText(error.value_or(QString()));
    if (error)
        return;
    // Inner spaces are kept: "  Home wear " is sent as "Home wear".
    const QString name = text.trimmed();
    if (m_category)
        m_bloc->add(UpdateCategory{m_category->id, name});
    else
        m_bloc->add(AddCategory{name});
}

// A press that the field accepts does not reach this handler, so clicking into the field keeps its
// focus.
void CategoryFormView::mousePressEvent(QMouseEvent *event)
{
    // a tap outside the field takes the keyboard focus away
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}
