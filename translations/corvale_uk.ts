<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk">
<context>
    <name>BusyIndicator</name>
    <message>
        <source>Working</source>
        <translation>Виконується</translation>
    </message>
</context>
<context>
    <name>Corvale</name>
    <message>
        <source>Writing “%1”…</source>
        <translation>Запис «%1»…</translation>
    </message>
    <message>
        <source>Comparing with “%1”…</source>
        <translation>Порівняння з «%1»…</translation>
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
        <translation>Закрити вікно</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Вийти</translation>
    </message>
    <message>
        <source>Directory audit</source>
        <translation>Аудит папки</translation>
    </message>
    <message>
        <source>Choose directory…</source>
        <translation>Вибрати папку…</translation>
    </message>
    <message>
        <source>Choose directory</source>
        <translation>Вибрати папку</translation>
    </message>
    <message>
        <source>Choose a directory to audit</source>
        <translation>Вибрати папку для аудиту</translation>
    </message>
    <message>
        <source>Audited folder</source>
        <translation>Перевірена папка</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Результати аудиту</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Показати у файловому менеджері</translation>
    </message>
    <message>
        <source>Details of the selected photo</source>
        <translation>Подробиці вибраного фото</translation>
    </message>
    <message>
        <source>File, findings and digests of the selected item</source>
        <translation>Файл, знахідки й дайджести вибраного елемента</translation>
    </message>
    <message>
        <source>Preview of the selected item</source>
        <translation>Попередній перегляд вибраного елемента</translation>
    </message>
    <message>
        <source>Positions of the GPS findings</source>
        <translation>Позиції знахідок GPS</translation>
    </message>
    <message>
        <source>Opens the position in your map application, which may go online to show it. Corvale itself sends nothing.</source>
        <translation>Відкриває позицію у вашій програмі мап, яка може вийти в інтернет, щоб її показати. Сам Corvale нічого не надсилає.</translation>
    </message>
    <message>
        <source>Remove from copies</source>
        <translation>Вилучити з копій</translation>
    </message>
    <message>
        <source>Remove %1 from copies</source>
        <translation>Вилучити %1 з копій</translation>
    </message>
    <message>
        <source>Keep JPEG</source>
        <translation>Лишити JPEG</translation>
    </message>
    <message>
        <source>Copy JPEG photos as JPEG: the same compressed picture, without its metadata. Other photos are copied as PNG.</source>
        <translation>Копіювати фото JPEG як JPEG: те саме стиснене зображення, без його метаданих. Інші фото копіюються як PNG.</translation>
    </message>
    <message>
        <source>Keep format</source>
        <translation>Лишити формат</translation>
    </message>
    <message>
        <source>Copy every photo in its own format (JPEG, PNG, WebP, HEIC, AVIF): the same coded picture, without its metadata, at about the source&apos;s size.</source>
        <translation>Копіювати кожне фото в його власному форматі (JPEG, PNG, WebP, HEIC, AVIF): те саме закодоване зображення, без метаданих, приблизно розміру джерела.</translation>
    </message>
    <message>
        <source>Creates standard sRGB PNGs. Other metadata and auxiliary images are omitted. Source files stay in place.</source>
        <translation>Створює стандартні PNG у sRGB. Інші метадані й допоміжні зображення не зберігаються. Вихідні файли лишаються на місці.</translation>
    </message>
    <message>
        <source>Save verified copies…</source>
        <translation>Зберегти перевірені копії…</translation>
    </message>
    <message>
        <source>Write verified copies to a new folder</source>
        <translation>Записати перевірені копії в нову папку</translation>
    </message>
    <message>
        <source>Export audit JSON…</source>
        <translation>Експорт у JSON…</translation>
    </message>
    <message>
        <source>Save the audit manifest</source>
        <translation>Зберегти маніфест аудиту</translation>
    </message>
    <message>
        <source>Export audit CSV…</source>
        <translation>Експорт у CSV…</translation>
    </message>
    <message>
        <source>Save the audit as CSV</source>
        <translation>Зберегти аудит як CSV</translation>
    </message>
    <message>
        <source>Compare prior JSON…</source>
        <translation>Порівняти з JSON…</translation>
    </message>
    <message>
        <source>Compare a prior manifest with this audit</source>
        <translation>Порівняти попередній маніфест із цим аудитом</translation>
    </message>
    <message>
        <source>Changes since the prior audit</source>
        <translation>Зміни від попереднього аудиту</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Стан</translation>
    </message>
    <message>
        <source>List the unreadable files and skipped copies</source>
        <translation>Показати нечитабельні файли й пропущені копії</translation>
    </message>
    <message>
        <source>Show copies</source>
        <translation>Показати копії</translation>
    </message>
    <message>
        <source>Open the folder of the verified copies</source>
        <translation>Відкрити папку перевірених копій</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Stop after the current image</source>
        <translation>Зупинити після поточного зображення</translation>
    </message>
    <message>
        <source>Audit afresh</source>
        <translation>Перевірити наново</translation>
    </message>
    <message>
        <source>Read every photo of this folder again</source>
        <translation>Знову прочитати кожне фото цієї папки</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Поступ</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v з %m</translation>
    </message>
    <message>
        <source>Example photos</source>
        <translation>Приклади фото</translation>
    </message>
    <message>
        <source>Audit stopped. The previous results stay: %1</source>
        <translation>Аудит зупинено. Попередні результати лишаються: %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 з %2</translation>
    </message>
    <message>
        <source>Results of the previous audit, shown until the new one is done</source>
        <translation>Результати попереднього аудиту, показані, доки не завершиться новий</translation>
    </message>
    <message>
        <source>Open in map</source>
        <translation>Відкрити на мапі</translation>
    </message>
    <message>
        <source>Unreadable files and skipped copies</source>
        <translation>Нечитабельні файли й пропущені копії</translation>
    </message>
    <message numerus="yes">
        <source>Showing all %n</source>
        <translation>
            <numerusform>Показано всі %n фото</numerusform>
            <numerusform>Показано всі %n фото</numerusform>
            <numerusform>Показано всі %n фото</numerusform>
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
        <translation>Значення, розділені комами (*.csv)</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder to audit.</source>
        <translation>«%1» — не папка. Виберіть папку для аудиту.</translation>
    </message>
    <message>
        <source>There is no folder “%1”. Choose a folder to audit.</source>
        <translation>Папки «%1» немає. Виберіть папку для аудиту.</translation>
    </message>
    <message>
        <source>“%1” is inside the audited folder “%2”, so its copies would be audited with the photos next time. Choose a folder outside it.</source>
        <translation>«%1» лежить у перевіреній папці «%2», тож наступного разу її копії перевірялися б разом із фото. Виберіть папку поза нею.</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder, or type the name of a new one.</source>
        <translation>«%1» — не папка. Виберіть папку або введіть назву нової.</translation>
    </message>
    <message>
        <source>There is no folder “%1” to make “%2” in.</source>
        <translation>Немає папки «%1», щоб створити в ній «%2».</translation>
    </message>
    <message>
        <source>Could not make the folder “%1”: %2.</source>
        <translation>Не вдалося створити папку «%1»: %2.</translation>
    </message>
    <message>
        <source>Choose a Folder to Audit</source>
        <translation>Вибір папки для аудиту</translation>
    </message>
    <message>
        <source>Choose Where to Save Verified Copies</source>
        <translation>Вибір місця для перевірених копій</translation>
    </message>
    <message>
        <source>Save Here</source>
        <translation>Зберегти тут</translation>
    </message>
    <message>
        <source>A new folder “Verified photos …” is made inside the folder you choose.</source>
        <translation>У вибраній папці буде створено нову папку «Verified photos …».</translation>
    </message>
    <message>
        <source>Stop Copying?</source>
        <translation>Зупинити копіювання?</translation>
    </message>
    <message>
        <source>Stop writing copies and close?</source>
        <translation>Припинити запис копій і закрити?</translation>
    </message>
    <message>
        <source>The images not reached yet will have no copy, and the folder will be marked as interrupted.</source>
        <translation>Зображення, до яких ще не дійшло, не матимуть копії, а папку буде позначено як перервану.</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>Зупинити й закрити</translation>
    </message>
    <message>
        <source>Continue Copying</source>
        <translation>Продовжити копіювання</translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>No item matched: the manifest looks like one of another folder, or made with another key.</source>
        <translation>Жоден елемент не збігся: маніфест, схоже, належить іншій папці або створений з іншим ключем.</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n файл</numerusform>
            <numerusform>%n файли</numerusform>
            <numerusform>%n файлів</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept as JPEG</source>
        <translation>
            <numerusform>%n лишилася JPEG</numerusform>
            <numerusform>%n лишилися JPEG</numerusform>
            <numerusform>%n лишилося JPEG</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept their format</source>
        <translation>
            <numerusform>%n зберегла формат</numerusform>
            <numerusform>%n зберегли формат</numerusform>
            <numerusform>%n зберегли формат</numerusform>
        </translation>
    </message>
    <message>
        <source>these formats are audited only; Corvale cannot rebuild their pictures as copies</source>
        <translation>ці формати лише перевіряються; Corvale не може відтворити їхні зображення як копії</translation>
    </message>
    <message numerus="yes">
        <source>%n images audited</source>
        <translation>
            <numerusform>%n зображення перевірено</numerusform>
            <numerusform>%n зображення перевірено</numerusform>
            <numerusform>%n зображень перевірено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unreadable</source>
        <translation>
            <numerusform>%n нечитабельний</numerusform>
            <numerusform>%n нечитабельні</numerusform>
            <numerusform>%n нечитабельних</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not audited</source>
        <translation>
            <numerusform>%n не перевірено</numerusform>
            <numerusform>%n не перевірено</numerusform>
            <numerusform>%n не перевірено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n read in part</source>
        <translation>
            <numerusform>%n прочитано частково</numerusform>
            <numerusform>%n прочитано частково</numerusform>
            <numerusform>%n прочитано частково</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unchanged since the last audit</source>
        <translation>
            <numerusform>%n без змін від останнього аудиту</numerusform>
            <numerusform>%n без змін від останнього аудиту</numerusform>
            <numerusform>%n без змін від останнього аудиту</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n verified copies</source>
        <translation>
            <numerusform>%n перевірена копія</numerusform>
            <numerusform>%n перевірені копії</numerusform>
            <numerusform>%n перевірених копій</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n пропущено</numerusform>
            <numerusform>%n пропущено</numerusform>
            <numerusform>%n пропущено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Interrupted · %1 of %n verified copies</source>
        <translation>
            <numerusform>Перервано · %1 з %n копії перевірено</numerusform>
            <numerusform>Перервано · %1 з %n копій перевірено</numerusform>
            <numerusform>Перервано · %1 з %n копій перевірено</numerusform>
        </translation>
    </message>
    <message>
        <source>Copying %1 of %2…</source>
        <translation>Копіювання %1 з %2…</translation>
    </message>
    <message numerus="yes">
        <source>%n differences compared by local item ID.</source>
        <translation>
            <numerusform>%n відмінність, порівняно за локальним ID елемента.</numerusform>
            <numerusform>%n відмінності, порівняно за локальним ID елемента.</numerusform>
            <numerusform>%n відмінностей, порівняно за локальним ID елемента.</numerusform>
        </translation>
    </message>
    <message>
        <source>Verified</source>
        <translation>Перевірено</translation>
    </message>
    <message>
        <source>Source SHA-256  %1</source>
        <translation>Джерело SHA-256  %1</translation>
    </message>
    <message>
        <source>Copy SHA-256  %1</source>
        <translation>Копія SHA-256  %1</translation>
    </message>
    <message>
        <source>File  %1</source>
        <translation>Файл  %1</translation>
    </message>
    <message>
        <source>Format  %1, audited for its metadata; no copy is made</source>
        <translation>Формат  %1, перевірено метадані; копія не створюється</translation>
    </message>
    <message>
        <source>Copy  %1</source>
        <translation>Копія  %1</translation>
    </message>
    <message>
        <source>Copy  skipped: %1</source>
        <translation>Копія  пропущена: %1</translation>
    </message>
    <message>
        <source>Since the prior manifest: %1</source>
        <translation>Від попереднього маніфесту: %1</translation>
    </message>
    <message>
        <source>new, not in it</source>
        <translation>новий, відсутній у ньому</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 вилучено</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 додано</translation>
    </message>
    <message>
        <source>same fields, different bytes</source>
        <translation>ті самі поля, інші байти</translation>
    </message>
    <message>
        <source>same photo, new copy</source>
        <translation>те саме фото, нова копія</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>без змін</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Showing %1 of %2 · only %3</source>
        <translation>Показано %1 з %2 · лише %3</translation>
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
        <translation>нічого не знайдено</translation>
    </message>
    <message>
        <source>verified copy</source>
        <translation>перевірена копія</translation>
    </message>
    <message>
        <source>no copy: the copy run was stopped before this photo</source>
        <translation>немає копії: копіювання зупинено до цього фото</translation>
    </message>
    <message>
        <source>copy skipped: %1</source>
        <translation>копію пропущено: %1</translation>
    </message>
    <message>
        <source>no copy</source>
        <translation>немає копії</translation>
    </message>
    <message>
        <source>%1 written to “%2”.</source>
        <translation>%1 записано в «%2».</translation>
    </message>
    <message numerus="yes">
        <source>%n photos changed</source>
        <translation>
            <numerusform>%n фото змінено</numerusform>
            <numerusform>%n фото змінено</numerusform>
            <numerusform>%n фото змінено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a new copy</source>
        <translation>
            <numerusform>%n з новою копією</numerusform>
            <numerusform>%n з новою копією</numerusform>
            <numerusform>%n з новою копією</numerusform>
        </translation>
    </message>
    <message>
        <source>The last comparison failed; these lines are from the one before it.</source>
        <translation>Останнє порівняння не вдалося; ці рядки з попереднього.</translation>
    </message>
    <message>
        <source>%1 is no longer in the folder.</source>
        <translation>%1 більше немає в папці.</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>нечитабельний</translation>
    </message>
    <message>
        <source>not audited</source>
        <translation>не перевірено</translation>
    </message>
    <message>
        <source>read in part</source>
        <translation>прочитано частково</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>пропущено</translation>
    </message>
    <message>
        <source>No changes to matched items.</source>
        <translation>Жодних змін у збіжних елементах.</translation>
    </message>
    <message>
        <source>Example audit</source>
        <translation>Приклад аудиту</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Результати аудиту</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>Читання…</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <comment>Translate this string to the string &apos;LTR&apos; in left-to-right languages or to &apos;RTL&apos; in right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.</comment>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>RowsModel</name>
    <message>
        <source>Item %1</source>
        <translation>Елемент %1</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>Пропущено: %1</translation>
    </message>
    <message>
        <source>The item ID: a keyed digest of the photo&apos;s path below the audited folder, which names the photo in reports without giving its name away. The table shows its first 12 characters; reports, comparisons and the copies&apos; names (Photo-&lt;item ID&gt;.png) use all 24.</source>
        <translation>ID елемента: дайджест із ключем шляху фото всередині перевіреної папки, що називає фото у звітах, не розкриваючи його назви. Таблиця показує перші 12 символів; звіти, порівняння й назви копій (Photo-&lt;item ID&gt;.png) використовують усі 24.</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>Елемент</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Знайдено</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копія</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>Reading image metadata…</source>
        <translation>Читання метаданих зображень…</translation>
    </message>
    <message>
        <source>Writing copies and comparing decoded pixels…</source>
        <translation>Запис копій і порівняння декодованих пікселів…</translation>
    </message>
    <message>
        <source>Choose a destination outside the scanned directory.</source>
        <translation>Виберіть місце поза перевіреною папкою.</translation>
    </message>
    <message>
        <source>Manifest saved.</source>
        <translation>Маніфест збережено.</translation>
    </message>
    <message>
        <source>Stopping after the current image…</source>
        <translation>Зупинка після поточного зображення…</translation>
    </message>
    <message>
        <source>Audit stopped; the previous results stay.</source>
        <translation>Аудит зупинено; попередні результати лишаються.</translation>
    </message>
</context>
<context>
    <name>SummaryTile</name>
    <message>
        <source>Show only the photos with %1; again to show all</source>
        <translation>Показати лише фото з %1; ще раз — показати всі</translation>
    </message>
</context>
</TS>
