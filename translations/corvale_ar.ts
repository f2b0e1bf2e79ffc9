<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>BusyIndicator</name>
    <message>
        <source>Working</source>
        <translation>قيد العمل</translation>
    </message>
</context>
<context>
    <name>Corvale</name>
    <message>
        <source>Writing “%1”…</source>
        <translation>جارٍ كتابة “%1”…</translation>
    </message>
    <message>
        <source>Comparing with “%1”…</source>
        <translation>جارٍ المقارنة مع “%1”…</translation>
    </message>
</context>
<context>
    <name>CorvaleWindow</name>
    <message>
        <source>Corvale</source>
        <translation>Corvale</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>إغلاق النافذة</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>إنهاء</translation>
    </message>
    <message>
        <source>Directory audit</source>
        <translation>تدقيق مجلد</translation>
    </message>
    <message>
        <source>Choose directory…</source>
        <translation>اختيار مجلد…</translation>
    </message>
    <message>
        <source>Choose directory</source>
        <translation>اختيار مجلد</translation>
    </message>
    <message>
        <source>Choose a directory to audit</source>
        <translation>اختيار مجلد لتدقيقه</translation>
    </message>
    <message>
        <source>Audited folder</source>
        <translation>المجلد المدقَّق</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>نتائج التدقيق</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>إظهار في مدير الملفات</translation>
    </message>
    <message>
        <source>Details of the selected photo</source>
        <translation>تفاصيل الصورة المحددة</translation>
    </message>
    <message>
        <source>File, findings and digests of the selected item</source>
        <translation>ملف العنصر المحدد ونتائجه وبصماته</translation>
    </message>
    <message>
        <source>Preview of the selected item</source>
        <translation>معاينة العنصر المحدد</translation>
    </message>
    <message>
        <source>Positions of the GPS findings</source>
        <translation>مواضع نتائج GPS</translation>
    </message>
    <message>
        <source>Opens the position in your map application, which may go online to show it. Corvale itself sends nothing.</source>
        <translation>يفتح الموضع في تطبيق الخرائط لديك، وقد يتصل بالإنترنت لعرضه. لا يرسل Corvale نفسه شيئًا.</translation>
    </message>
    <message>
        <source>Remove from copies</source>
        <translation>إزالة من النسخ</translation>
    </message>
    <message>
        <source>Remove %1 from copies</source>
        <translation>إزالة %1 من النسخ</translation>
    </message>
    <message>
        <source>Keep JPEG</source>
        <translation>إبقاء JPEG</translation>
    </message>
    <message>
        <source>Copy JPEG photos as JPEG: the same compressed picture, without its metadata. Other photos are copied as PNG.</source>
        <translation>نسخ صور JPEG بصيغة JPEG: الصورة المضغوطة نفسها، دون بياناتها الوصفية. تُنسخ الصور الأخرى بصيغة PNG.</translation>
    </message>
    <message>
        <source>Keep format</source>
        <translation>إبقاء الصيغة</translation>
    </message>
    <message>
        <source>Copy every photo in its own format (JPEG, PNG, WebP, HEIC, AVIF): the same coded picture, without its metadata, at about the source&apos;s size.</source>
        <translation>نسخ كل صورة بصيغتها الأصلية (JPEG وPNG وWebP وHEIC وAVIF): الصورة المرمَّزة نفسها، دون بياناتها الوصفية، وبحجم قريب من حجم المصدر.</translation>
    </message>
    <message>
        <source>Creates standard sRGB PNGs. Other metadata and auxiliary images are omitted. Source files stay in place.</source>
        <translation>يُنشئ ملفات PNG قياسية بنظام sRGB. تُحذف البيانات الوصفية الأخرى والصور المساعدة. تبقى الملفات المصدر في مكانها.</translation>
    </message>
    <message>
        <source>Save verified copies…</source>
        <translation>حفظ النسخ المتحقَّق منها…</translation>
    </message>
    <message>
        <source>Write verified copies to a new folder</source>
        <translation>كتابة النسخ المتحقَّق منها في مجلد جديد</translation>
    </message>
    <message>
        <source>Export audit JSON…</source>
        <translation>تصدير التدقيق JSON…</translation>
    </message>
    <message>
        <source>Save the audit manifest</source>
        <translation>حفظ بيان التدقيق</translation>
    </message>
    <message>
        <source>Export audit CSV…</source>
        <translation>تصدير التدقيق CSV…</translation>
    </message>
    <message>
        <source>Save the audit as CSV</source>
        <translation>حفظ التدقيق بصيغة CSV</translation>
    </message>
    <message>
        <source>Compare prior JSON…</source>
        <translation>مقارنة JSON سابق…</translation>
    </message>
    <message>
        <source>Compare a prior manifest with this audit</source>
        <translation>مقارنة بيان سابق بهذا التدقيق</translation>
    </message>
    <message>
        <source>Changes since the prior audit</source>
        <translation>التغييرات منذ التدقيق السابق</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>الحالة</translation>
    </message>
    <message>
        <source>List the unreadable files and skipped copies</source>
        <translation>سرد الملفات غير المقروءة والنسخ المتخطّاة</translation>
    </message>
    <message>
        <source>Show copies</source>
        <translation>إظهار النسخ</translation>
    </message>
    <message>
        <source>Open the folder of the verified copies</source>
        <translation>فتح مجلد النسخ المتحقَّق منها</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Stop after the current image</source>
        <translation>التوقف بعد الصورة الحالية</translation>
    </message>
    <message>
        <source>Audit afresh</source>
        <translation>تدقيق من جديد</translation>
    </message>
    <message>
        <source>Read every photo of this folder again</source>
        <translation>قراءة كل صورة في هذا المجلد مجددًا</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>التقدم</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v من %m</translation>
    </message>
    <message>
        <source>Example photos</source>
        <translation>صور المثال</translation>
    </message>
    <message>
        <source>Audit stopped. The previous results stay: %1</source>
        <translation>أُوقف التدقيق. تبقى النتائج السابقة: %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 من %2</translation>
    </message>
    <message>
        <source>Results of the previous audit, shown until the new one is done</source>
        <translation>نتائج التدقيق السابق، معروضة حتى ينتهي التدقيق الجديد</translation>
    </message>
    <message>
        <source>Open in map</source>
        <translation>فتح في الخريطة</translation>
    </message>
    <message>
        <source>Unreadable files and skipped copies</source>
        <translation>الملفات غير المقروءة والنسخ المتخطّاة</translation>
    </message>
    <message numerus="yes">
        <source>Showing all %n</source>
        <translation>
            <numerusform>عرض الكل: %n صورة</numerusform>
            <numerusform>عرض الكل: %n صورة</numerusform>
            <numerusform>عرض الكل: %n صورتان</numerusform>
            <numerusform>عرض الكل: %n صور</numerusform>
            <numerusform>عرض الكل: %n صورة</numerusform>
            <numerusform>عرض الكل: %n صورة</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Comma-separated values (*.csv)</source>
        <translation>قيم مفصولة بفواصل (*.csv)</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder to audit.</source>
        <translation>“%1” ليس مجلدًا. اختر مجلدًا لتدقيقه.</translation>
    </message>
    <message>
        <source>There is no folder “%1”. Choose a folder to audit.</source>
        <translation>لا يوجد مجلد “%1”. اختر مجلدًا لتدقيقه.</translation>
    </message>
    <message>
        <source>“%1” is inside the audited folder “%2”, so its copies would be audited with the photos next time. Choose a folder outside it.</source>
        <translation>يقع “%1” داخل المجلد المدقَّق “%2”، فتُدقَّق نسخه مع الصور في المرة القادمة. اختر مجلدًا خارجه.</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder, or type the name of a new one.</source>
        <translation>“%1” ليس مجلدًا. اختر مجلدًا أو اكتب اسم مجلد جديد.</translation>
    </message>
    <message>
        <source>There is no folder “%1” to make “%2” in.</source>
        <translation>لا يوجد مجلد “%1” لإنشاء “%2” فيه.</translation>
    </message>
    <message>
        <source>Could not make the folder “%1”: %2.</source>
        <translation>تعذّر إنشاء المجلد “%1”: %2.</translation>
    </message>
    <message>
        <source>Choose a Folder to Audit</source>
        <translation>اختيار مجلد لتدقيقه</translation>
    </message>
    <message>
        <source>Choose Where to Save Verified Copies</source>
        <translation>اختيار مكان حفظ النسخ المتحقَّق منها</translation>
    </message>
    <message>
        <source>Save Here</source>
        <translation>الحفظ هنا</translation>
    </message>
    <message>
        <source>A new folder “Verified photos …” is made inside the folder you choose.</source>
        <translation>يُنشأ مجلد جديد “Verified photos …” داخل المجلد الذي تختاره.</translation>
    </message>
    <message>
        <source>Stop Copying?</source>
        <translation>إيقاف النسخ؟</translation>
    </message>
    <message>
        <source>Stop writing copies and close?</source>
        <translation>إيقاف كتابة النسخ والإغلاق؟</translation>
    </message>
    <message>
        <source>The images not reached yet will have no copy, and the folder will be marked as interrupted.</source>
        <translation>لن تكون للصور التي لم يُوصل إليها بعد نسخة، وسيُعلَّم المجلد بأنه منقطع.</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>إيقاف وإغلاق</translation>
    </message>
    <message>
        <source>Continue Copying</source>
        <translation>متابعة النسخ</translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>No item matched: the manifest looks like one of another folder, or made with another key.</source>
        <translation>لم يتطابق أي عنصر: يبدو أن البيان لمجلد آخر، أو أُعدّ بمفتاح آخر.</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n ملف</numerusform>
            <numerusform>%n ملف</numerusform>
            <numerusform>%n ملفان</numerusform>
            <numerusform>%n ملفات</numerusform>
            <numerusform>%n ملفًا</numerusform>
            <numerusform>%n ملف</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept as JPEG</source>
        <translation>
            <numerusform>%n بقيت JPEG</numerusform>
            <numerusform>%n بقيت JPEG</numerusform>
            <numerusform>%n بقيتا JPEG</numerusform>
            <numerusform>%n بقيت JPEG</numerusform>
            <numerusform>%n بقيت JPEG</numerusform>
            <numerusform>%n بقيت JPEG</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept their format</source>
        <translation>
            <numerusform>%n احتفظت بصيغتها</numerusform>
            <numerusform>%n احتفظت بصيغتها</numerusform>
            <numerusform>%n احتفظتا بصيغتهما</numerusform>
            <numerusform>%n احتفظت بصيغها</numerusform>
            <numerusform>%n احتفظت بصيغها</numerusform>
            <numerusform>%n احتفظت بصيغها</numerusform>
        </translation>
    </message>
    <message>
        <source>these formats are audited only; Corvale cannot rebuild their pictures as copies</source>
        <translation>هذه الصيغ تُدقَّق فقط؛ لا يستطيع Corvale إعادة بناء صورها كنسخ</translation>
    </message>
    <message numerus="yes">
        <source>%n images audited</source>
        <translation>
            <numerusform>دُقِّقت %n صورة</numerusform>
            <numerusform>دُقِّقت %n صورة</numerusform>
            <numerusform>دُقِّقت %n صورتان</numerusform>
            <numerusform>دُقِّقت %n صور</numerusform>
            <numerusform>دُقِّقت %n صورة</numerusform>
            <numerusform>دُقِّقت %n صورة</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unreadable</source>
        <translation>
            <numerusform>%n غير مقروء</numerusform>
            <numerusform>%n غير مقروء</numerusform>
            <numerusform>%n غير مقروءين</numerusform>
            <numerusform>%n غير مقروءة</numerusform>
            <numerusform>%n غير مقروء</numerusform>
            <numerusform>%n غير مقروء</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not audited</source>
        <translation>
            <numerusform>%n غير مدقَّق</numerusform>
            <numerusform>%n غير مدقَّق</numerusform>
            <numerusform>%n غير مدقَّقين</numerusform>
            <numerusform>%n غير مدقَّقة</numerusform>
            <numerusform>%n غير مدقَّق</numerusform>
            <numerusform>%n غير مدقَّق</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n read in part</source>
        <translation>
            <numerusform>%n مقروء جزئيًا</numerusform>
            <numerusform>%n مقروء جزئيًا</numerusform>
            <numerusform>%n مقروءان جزئيًا</numerusform>
            <numerusform>%n مقروءة جزئيًا</numerusform>
            <numerusform>%n مقروءًا جزئيًا</numerusform>
            <numerusform>%n مقروء جزئيًا</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unchanged since the last audit</source>
        <translation>
            <numerusform>%n دون تغيير منذ آخر تدقيق</numerusform>
            <numerusform>%n دون تغيير منذ آخر تدقيق</numerusform>
            <numerusform>%n دون تغيير منذ آخر تدقيق</numerusform>
            <numerusform>%n دون تغيير منذ آخر تدقيق</numerusform>
            <numerusform>%n دون تغيير منذ آخر تدقيق</numerusform>
            <numerusform>%n دون تغيير منذ آخر تدقيق</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n verified copies</source>
        <translation>
            <numerusform>%n نسخة متحقَّق منها</numerusform>
            <numerusform>%n نسخة متحقَّق منها</numerusform>
            <numerusform>%n نسختان متحقَّق منهما</numerusform>
            <numerusform>%n نسخ متحقَّق منها</numerusform>
            <numerusform>%n نسخةً متحقَّقًا منها</numerusform>
            <numerusform>%n نسخة متحقَّق منها</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n متخطّاة</numerusform>
            <numerusform>%n متخطّاة</numerusform>
            <numerusform>%n متخطّاتان</numerusform>
            <numerusform>%n متخطّاة</numerusform>
            <numerusform>%n متخطّاة</numerusform>
            <numerusform>%n متخطّاة</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Interrupted · %1 of %n verified copies</source>
        <translation>
            <numerusform>انقطع · %1 من %n نسخة متحقَّق منها</numerusform>
            <numerusform>انقطع · %1 من %n نسخة متحقَّق منها</numerusform>
            <numerusform>انقطع · %1 من %n نسختين متحقَّق منهما</numerusform>
            <numerusform>انقطع · %1 من %n نسخ متحقَّق منها</numerusform>
            <numerusform>انقطع · %1 من %n نسخةً متحقَّقًا منها</numerusform>
            <numerusform>انقطع · %1 من %n نسخة متحقَّق منها</numerusform>
        </translation>
    </message>
    <message>
        <source>Copying %1 of %2…</source>
        <translation>جارٍ نسخ %1 من %2…</translation>
    </message>
    <message numerus="yes">
        <source>%n differences compared by local item ID.</source>
        <translation>
            <numerusform>%n اختلاف، مقارنةً بمعرّف العنصر المحلي.</numerusform>
            <numerusform>%n اختلاف، مقارنةً بمعرّف العنصر المحلي.</numerusform>
            <numerusform>%n اختلافان، مقارنةً بمعرّف العنصر المحلي.</numerusform>
            <numerusform>%n اختلافات، مقارنةً بمعرّف العنصر المحلي.</numerusform>
            <numerusform>%n اختلافًا، مقارنةً بمعرّف العنصر المحلي.</numerusform>
            <numerusform>%n اختلاف، مقارنةً بمعرّف العنصر المحلي.</numerusform>
        </translation>
    </message>
    <message>
        <source>Verified</source>
        <translation>متحقَّق منها</translation>
    </message>
    <message>
        <source>Source SHA-256  %1</source>
        <translation>المصدر SHA-256  %1</translation>
    </message>
    <message>
        <source>Copy SHA-256  %1</source>
        <translation>النسخة SHA-256  %1</translation>
    </message>
    <message>
        <source>File  %1</source>
        <translation>الملف  %1</translation>
    </message>
    <message>
        <source>Format  %1, audited for its metadata; no copy is made</source>
        <translation>الصيغة  %1، دُقِّقت بياناتها الوصفية؛ لا تُنشأ نسخة</translation>
    </message>
    <message>
        <source>Copy  %1</source>
        <translation>النسخة  %1</translation>
    </message>
    <message>
        <source>Copy  skipped: %1</source>
        <translation>النسخة  متخطّاة: %1</translation>
    </message>
    <message>
        <source>Since the prior manifest: %1</source>
        <translation>منذ البيان السابق: %1</translation>
    </message>
    <message>
        <source>new, not in it</source>
        <translation>جديد، ليس فيه</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>أُزيل %1</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>أُضيف %1</translation>
    </message>
    <message>
        <source>same fields, different bytes</source>
        <translation>الحقول نفسها، بايتات مختلفة</translation>
    </message>
    <message>
        <source>same photo, new copy</source>
        <translation>الصورة نفسها، نسخة جديدة</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>لا تغيير</translation>
    </message>
    <message>
        <source>, </source>
        <translation>، </translation>
    </message>
    <message>
        <source>Showing %1 of %2 · only %3</source>
        <translation>عرض %1 من %2 · %3 فقط</translation>
    </message>
    <message>
        <source>Corvale</source>
        <translation>Corvale</translation>
    </message>
    <message>
        <source>%1 — Corvale</source>
        <translation>%1 — Corvale</translation>
    </message>
    <message>
        <source>nothing found</source>
        <translation>لم يُعثر على شيء</translation>
    </message>
    <message>
        <source>verified copy</source>
        <translation>نسخة متحقَّق منها</translation>
    </message>
    <message>
        <source>no copy: the copy run was stopped before this photo</source>
        <translation>لا نسخة: أُوقف النسخ قبل هذه الصورة</translation>
    </message>
    <message>
        <source>copy skipped: %1</source>
        <translation>تُخطّيت النسخة: %1</translation>
    </message>
    <message>
        <source>no copy</source>
        <translation>لا نسخة</translation>
    </message>
    <message>
        <source>%1 written to “%2”.</source>
        <translation>كُتب %1 في “%2”.</translation>
    </message>
    <message numerus="yes">
        <source>%n photos changed</source>
        <translation>
            <numerusform>تغيّرت %n صورة</numerusform>
            <numerusform>تغيّرت %n صورة</numerusform>
            <numerusform>تغيّرت %n صورتان</numerusform>
            <numerusform>تغيّرت %n صور</numerusform>
            <numerusform>تغيّرت %n صورة</numerusform>
            <numerusform>تغيّرت %n صورة</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a new copy</source>
        <translation>
            <numerusform>%n بنسخة جديدة</numerusform>
            <numerusform>%n بنسخة جديدة</numerusform>
            <numerusform>%n بنسخة جديدة</numerusform>
            <numerusform>%n بنسخة جديدة</numerusform>
            <numerusform>%n بنسخة جديدة</numerusform>
            <numerusform>%n بنسخة جديدة</numerusform>
        </translation>
    </message>
    <message>
        <source>The last comparison failed; these lines are from the one before it.</source>
        <translation>فشلت المقارنة الأخيرة؛ هذه الأسطر من المقارنة التي قبلها.</translation>
    </message>
    <message>
        <source>%1 is no longer in the folder.</source>
        <translation>لم يعد %1 في المجلد.</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>غير مقروء</translation>
    </message>
    <message>
        <source>not audited</source>
        <translation>غير مدقَّق</translation>
    </message>
    <message>
        <source>read in part</source>
        <translation>مقروء جزئيًا</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>متخطّاة</translation>
    </message>
    <message>
        <source>No changes to matched items.</source>
        <translation>لا تغييرات في العناصر المتطابقة.</translation>
    </message>
    <message>
        <source>Example audit</source>
        <translation>تدقيق المثال</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>نتائج التدقيق</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>جارٍ القراءة…</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <comment>Translate this string to the string &apos;LTR&apos; in left-to-right languages or to &apos;RTL&apos; in right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.</comment>
        <translation>RTL</translation>
    </message>
</context>
<context>
    <name>RowsModel</name>
    <message>
        <source>Item %1</source>
        <translation>العنصر %1</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>متخطّاة: %1</translation>
    </message>
    <message>
        <source>The item ID: a keyed digest of the photo&apos;s path below the audited folder, which names the photo in reports without giving its name away. The table shows its first 12 characters; reports, comparisons and the copies&apos; names (Photo-&lt;item ID&gt;.png) use all 24.</source>
        <translation>معرّف العنصر: بصمة بمفتاح لمسار الصورة تحت المجلد المدقَّق، تسمّي الصورة في التقارير دون كشف اسمها. يعرض الجدول أول 12 حرفًا منه؛ وتستخدم التقارير والمقارنات وأسماء النسخ (Photo-&lt;item ID&gt;.png) الأحرف الأربعة والعشرين كلها.</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>العنصر</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>الموجود</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>النسخة</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>Reading image metadata…</source>
        <translation>جارٍ قراءة البيانات الوصفية للصور…</translation>
    </message>
    <message>
        <source>Writing copies and comparing decoded pixels…</source>
        <translation>جارٍ كتابة النسخ ومقارنة البكسلات المفكوكة…</translation>
    </message>
    <message>
        <source>Choose a destination outside the scanned directory.</source>
        <translation>اختر وجهة خارج المجلد المدقَّق.</translation>
    </message>
    <message>
        <source>Manifest saved.</source>
        <translation>حُفظ البيان.</translation>
    </message>
    <message>
        <source>Stopping after the current image…</source>
        <translation>جارٍ التوقف بعد الصورة الحالية…</translation>
    </message>
    <message>
        <source>Audit stopped; the previous results stay.</source>
        <translation>أُوقف التدقيق؛ تبقى النتائج السابقة.</translation>
    </message>
</context>
<context>
    <name>SummaryTile</name>
    <message>
        <source>Show only the photos with %1; again to show all</source>
        <translation>إظهار الصور التي تحوي %1 فقط؛ مرة أخرى لإظهار الكل</translation>
    </message>
</context>
</TS>
