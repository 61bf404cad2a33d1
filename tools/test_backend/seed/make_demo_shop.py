#!/usr/bin/env python3
"""Writes demo_shop.json, the demo shop the local back end starts with.

Deterministic (fixed random seed), so the file only changes when this script does.
Dates are relative to "reference_date"; the back end moves them so that date is today.
"""
import json
import random
from datetime import date, timedelta
from pathlib import Path

rng = random.Random(7)
REFERENCE = date(2026, 1, 15)

CATEGORIES = {
    "مواد غذائية": ["أرز بسمتي", "سكر أبيض", "طحين", "عدس أحمر", "برغل ناعم", "حمص حب", "معكرونة", "شعيرية"],
    "مشروبات": ["عصير برتقال", "عصير تفاح", "مياه معدنية", "مشروب غازي", "شاي أسود", "قهوة عربية", "متة"],
    "ألبان وأجبان": ["حليب كامل الدسم", "لبن رائب", "جبنة بيضاء", "لبنة", "جبنة قشقوان", "زبدة"],
    "منظفات": ["مسحوق غسيل", "سائل جلي", "معطر أرضيات", "مبيض", "صابون يدين", "منظف زجاج"],
    "معلبات": ["تونة", "فول مدمس", "ذرة حلوة", "بازلاء", "معجون طماطم", "سردين"],
    "حلويات وسكاكر": ["شوكولا بالحليب", "بسكويت", "راحة", "حلاوة طحينية", "علكة", "كعك"],
    "زيوت وسمون": ["زيت زيتون", "زيت دوار الشمس", "سمنة نباتية", "زيت ذرة"],
    "عناية شخصية": ["شامبو", "معجون أسنان", "فرشاة أسنان", "مزيل عرق", "كريم يدين", "مناديل ورقية"],
    "بهارات": ["كمون", "فلفل أسود", "كركم", "بهار مشكل", "زعتر", "سماق", "قرفة"],
    "أدوات منزلية": ["كاسات بلاستيك", "صحون ورقية", "أكياس نايلون", "ورق ألمنيوم", "إسفنج جلي"],
}
SIZES = ["صغير", "وسط", "كبير", "عائلي", "250 غ", "500 غ", "1 كغ", "2 كغ", "1 لتر", "2 لتر"]
BRANDS = ["الوادي", "الشام", "الريف", "النخبة", "الأصيل", "الفجر"]

FIRST = ["محمد", "أحمد", "علي", "خالد", "عمر", "يوسف", "سامر", "رامي", "فادي", "حسن", "ماهر", "باسل",
         "فاطمة", "مريم", "سارة", "ريم", "هبة", "لينا", "نور", "رنا", "سلمى", "دانة"]
LAST = ["الأحمد", "الحسن", "الخطيب", "العلي", "الشامي", "الحلبي", "النجار", "الحداد", "السيد",
        "العمر", "الزعبي", "القاسم", "الدباغ", "الصباغ", "المصري"]
CITIES = ["دمشق - المزة", "دمشق - الميدان", "حلب - الجميلية", "حمص - الإنشاءات", "اللاذقية - الزراعة",
          "طرطوس - الكورنيش", "حماة - الحاضر", "دمشق - ركن الدين", "دمشق - باب توما"]
SUPPLIER_NAMES = ["شركة الوادي للتجارة", "مؤسسة الشام للمواد الغذائية", "مستودع النخبة", "شركة الفجر للمنظفات",
                  "مؤسسة الريف للألبان", "شركة الأصيل للمعلبات", "مستودع الخير للجملة", "شركة البركة للتوزيع",
                  "مؤسسة السلام التجارية", "شركة الأمل للمشروبات", "مستودع الإخلاص", "شركة النور للتجارة العامة"]
EXPENSES = ["إيجار المحل", "فاتورة الكهرباء", "فاتورة المياه", "أجور نقل", "رواتب العمال", "صيانة البراد",
            "إنترنت", "ضيافة", "أكياس وتغليف", "تصليح الميزان"]


def money(value):
    return round(value + 1e-9, 2)


def phone():
    return "09" + "".join(str(rng.randint(0, 9)) for _ in range(8))


def stamp(day, hour=None):
    hour = rng.randint(8, 21) if hour is None else hour
    return f"{day.isoformat()}T{hour:02d}:{rng.randint(0, 59):02d}:00.000000Z"


categories, products = [], []
for cid, (cname, bases) in enumerate(CATEGORIES.items(), start=1):
    categories.append({"id": cid, "name": cname})
    for base in bases:
        for _ in range(rng.randint(4, 6)):
            buy = money(rng.uniform(0.2, 25))
            products.append({
                "id": len(products) + 1,
                "name": f"{base} {rng.choice(BRANDS)} {rng.choice(SIZES)}",
                "category_id": cid,
                "buy_price": buy,
                "sell_price": money(buy * rng.uniform(1.1, 1.45)),
                "quantity": rng.choice([0, 0, 2, 5, 8, 12, 20, 35, 50, 80, 120]),
                "description": rng.choice([None, "", f"{base} من إنتاج {rng.choice(BRANDS)}", "صنف مطلوب"]),
                "image": None,
            })
# Names are not unique by chance alone; keep them apart for searching.
seen = {}
for p in products:
    seen[p["name"]] = seen.get(p["name"], 0) + 1
    if seen[p["name"]] > 1:
        p["name"] += f" ({seen[p['name']]})"

customers = []
for i in range(1, 61):
    customers.append({
        "id": i,
        "name": f"{rng.choice(FIRST)} {rng.choice(LAST)}",
        "phone": phone(),
        "email": None if rng.random() < 0.6 else f"customer{i}@example.com",
        "address": rng.choice(CITIES),
        "debt": 0.0,
        "created_at": stamp(REFERENCE - timedelta(days=rng.randint(30, 400))),
    })
suppliers = []
for i, name in enumerate(SUPPLIER_NAMES, start=1):
    suppliers.append({
        "id": i,
        "name": name,
        "contact_name": f"{rng.choice(FIRST)} {rng.choice(LAST)}",
        "phone": phone(),
        "address": rng.choice(CITIES),
        "balance": 0.0,
        "created_at": stamp(REFERENCE - timedelta(days=rng.randint(60, 500))),
    })

invoices, payments = [], []


def make_invoice(kind, day):
    is_sale = kind in ("sale", "sale_return")
    lines = []
    for product in rng.sample(products, rng.randint(1, 5)):
        qty = rng.randint(1, 6)
        price = product["sell_price"] if is_sale else product["buy_price"]
        lines.append({"product_id": product["id"], "name": product["name"], "quantity": qty,
                      "unit_price": price, "total": money(qty * price)})
    subtotal = money(sum(l["total"] for l in lines))
    discount_type, discount_value, discount = None, None, 0.0
    if rng.random() < 0.25:
        if rng.random() < 0.5:
            discount_type, discount_value = "percentage", float(rng.choice([5, 10, 15]))
            discount = money(subtotal * discount_value / 100)
        else:
            discount_type, discount_value = "fixed", float(rng.choice([1, 2, 5]))
            discount = min(discount_value, subtotal)
    total = money(subtotal - discount)
    roll = rng.random()
    paid = total if roll < 0.55 else (0.0 if roll < 0.75 else money(total * rng.uniform(0.2, 0.8)))
    remaining = money(total - paid)
    status = "paid" if remaining <= 0 else ("unpaid" if paid <= 0 else "partial")
    inv = {
        "id": len(invoices) + 1,
        "number": f"{ {'sale': 'S', 'purchase': 'P', 'sale_return': 'SR', 'purchase_return': 'PR'}[kind] }-{len(invoices) + 1001}",
        "type": kind,
        "subtotal": subtotal,
        "discount_type": discount_type,
        "discount_value": discount_value,
        "total": total,
        "paid": paid,
        "remaining": remaining,
        "status": status,
        "date": day.isoformat(),
        "created_at": stamp(day),
        "note": None,
        "items": lines,
        "payments": [],
    }
    if is_sale and rng.random() < 0.85:
        person = rng.choice(customers)
        inv["customer_id"] = person["id"]
    elif not is_sale:
        person = rng.choice(suppliers)
        inv["supplier_id"] = person["id"]
    if paid > 0:
        parts = [paid] if rng.random() < 0.7 or paid < 2 else [money(paid / 2), money(paid - money(paid / 2))]
        for amount in parts:
            pay = {"id": len(payments) + 1, "invoice_id": inv["id"], "amount": amount,
                   "date": day.isoformat(), "note": None}
            payments.append(pay)
            inv["payments"].append(pay)
    invoices.append(inv)


for back in range(0, 45):
    day = REFERENCE - timedelta(days=back)
    for _ in range(rng.randint(2, 6) if back < 8 else rng.randint(0, 3)):
        make_invoice("sale", day)
    if rng.random() < 0.35:
        make_invoice("purchase", day)
    if rng.random() < 0.1:
        make_invoice("sale_return", day)
    if rng.random() < 0.06:
        make_invoice("purchase_return", day)
for kind in ("sale", "purchase", "sale_return", "purchase_return"):
    if not any(i["type"] == kind for i in invoices):
        make_invoice(kind, REFERENCE - timedelta(days=3))

for inv in invoices:
    if "customer_id" in inv:
        c = customers[inv["customer_id"] - 1]
        c["debt"] = money(c["debt"] + (inv["remaining"] if inv["type"] == "sale" else -inv["remaining"]))
    if "supplier_id" in inv:
        s = suppliers[inv["supplier_id"] - 1]
        s["balance"] = money(s["balance"] - (inv["remaining"] if inv["type"] == "purchase" else -inv["remaining"]))

expenses = []
for i in range(1, 41):
    day = REFERENCE - timedelta(days=rng.randint(0, 60))
    title = rng.choice(EXPENSES)
    expenses.append({"id": i, "title": title, "amount": money(rng.uniform(2, 150)), "date": day.isoformat(),
                     "note": rng.choice([None, "دُفع نقداً", f"{title} لشهر {day.month}"]), "receipt_image": None})
expenses.sort(key=lambda e: e["date"], reverse=True)

# The trash bin: records deleted a few days ago, of every type the bin lists, with ids beyond the
# live ones. Drawn last, so the records above stay as they were.
def deleted_at(days):
    return stamp(REFERENCE - timedelta(days=days))


trash = {"products": [], "customers": [], "suppliers": [], "invoices": [], "expenses": []}
for name in ["كاسات ورقية ملونة", "عصير مانجو الريف 1 لتر", "بسكويت بالتمر", "شاي أخضر النخبة",
             "زيت سمسم 500 غ", "منظف سجاد"]:
    buy = money(rng.uniform(0.5, 12))
    trash["products"].append({
        "id": len(products) + len(trash["products"]) + 1, "name": name,
        "category_id": rng.randint(1, len(categories)), "buy_price": buy,
        "sell_price": money(buy * 1.3), "quantity": rng.choice([0, 3, 10]), "description": None,
        "image": None, "deleted_at": deleted_at(rng.randint(1, 9))})
for i in range(3):
    trash["customers"].append({
        "id": len(customers) + i + 1, "name": f"{rng.choice(FIRST)} {rng.choice(LAST)}", "phone": phone(),
        "email": None, "address": rng.choice(CITIES), "debt": 0.0,
        "created_at": stamp(REFERENCE - timedelta(days=90)), "deleted_at": deleted_at(rng.randint(1, 9))})
for i, name in enumerate(["مؤسسة الياسمين للتجارة", "مستودع الساحل"]):
    trash["suppliers"].append({
        "id": len(suppliers) + i + 1, "name": name, "contact_name": f"{rng.choice(FIRST)} {rng.choice(LAST)}",
        "phone": phone(), "address": rng.choice(CITIES), "balance": 0.0,
        "created_at": stamp(REFERENCE - timedelta(days=120)), "deleted_at": deleted_at(rng.randint(1, 9))})
for i, kind in enumerate(["sale", "sale", "purchase", "sale_return"]):
    total = money(rng.uniform(5, 80))
    invoice = {
        "id": len(invoices) + i + 1, "number": f"{ {'sale': 'S', 'purchase': 'P', 'sale_return': 'SR'}[kind] }-{len(invoices) + i + 1001}",
        "type": kind, "subtotal": total, "discount_type": None, "discount_value": None, "total": total,
        "paid": 0.0, "remaining": total, "status": "unpaid", "date": (REFERENCE - timedelta(days=5 + i)).isoformat(),
        "created_at": stamp(REFERENCE - timedelta(days=5 + i)), "note": None, "items": [], "payments": [],
        "deleted_at": deleted_at(rng.randint(1, 4))}
    if kind == "purchase":
        invoice["supplier_id"] = rng.choice(suppliers)["id"]
    else:
        invoice["customer_id"] = rng.choice(customers)["id"]
    trash["invoices"].append(invoice)
for i, title in enumerate(["فاتورة الهاتف", "أجور تنظيف", "قرطاسية"]):
    day = REFERENCE - timedelta(days=rng.randint(3, 20))
    trash["expenses"].append({"id": len(expenses) + i + 1, "title": title, "amount": money(rng.uniform(2, 40)),
                              "date": day.isoformat(), "note": None, "receipt_image": None,
                              "deleted_at": deleted_at(rng.randint(1, 3))})

shop = {
    "reference_date": REFERENCE.isoformat(),
    "shop": {"id": 1, "name": "ماركت النور", "is_active": True, "phone": "0112345678", "address": "دمشق - المزة"},
    "user": {"id": 1, "name": "أحمد الخطيب", "email": "demo@vortelan.test", "phone": "0933123456"},
    "categories": categories,
    "products": products,
    "customers": customers,
    "suppliers": suppliers,
    "invoices": invoices,
    "payments": payments,
    "expenses": expenses,
    "trash": trash,
}
out = Path(__file__).with_name("demo_shop.json")
out.write_text(json.dumps(shop, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
print(f"{out}: {len(products)} products, {len(customers)} customers, {len(suppliers)} suppliers, "
      f"{len(invoices)} invoices, {len(expenses)} expenses, "
      f"{sum(len(v) for v in trash.values())} deleted records")
