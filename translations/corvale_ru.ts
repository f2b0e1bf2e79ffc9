<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>BusyIndicator</name>
    <message>
        <source>Working</source>
        <translation>Выполняется</translation>
    </message>
</context>
<context>
    <name>Corvale</name>
    <message>
        <source>Writing “%1”…</source>
        <translation>Запись «%1»…</translation>
    </message>
    <message>
        <source>Comparing with “%1”…</source>
        <translation>Сравнение с «%1»…</translation>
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
        <translation>Закрыть окно</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выйти</translation>
    </message>
    <message>
        <source>Directory audit</source>
        <translation>Аудит папки</translation>
    </message>
    <message>
        <source>Choose directory…</source>
        <translation>Выбрать папку…</translation>
    </message>
    <message>
        <source>Choose directory</source>
        <translation>Выбрать папку</translation>
    </message>
    <message>
        <source>Choose a directory to audit</source>
        <translation>Выбрать папку для аудита</translation>
    </message>
    <message>
        <source>Audited folder</source>
        <translation>Проверенная папка</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Результаты аудита</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Показать в файловом менеджере</translation>
    </message>
    <message>
        <source>Details of the selected photo</source>
        <translation>Подробности выбранного фото</translation>
    </message>
    <message>
        <source>File, findings and digests of the selected item</source>
        <translation>Файл, находки и дайджесты выбранного элемента</translation>
    </message>
    <message>
        <source>Preview of the selected item</source>
        <translation>Предпросмотр выбранного элемента</translation>
    </message>
    <message>
        <source>Positions of the GPS findings</source>
        <translation>Позиции находок GPS</translation>
    </message>
    <message>
        <source>Opens the position in your map application, which may go online to show it. Corvale itself sends nothing.</source>
        <translation>Открывает позицию в вашем приложении карт, которое может выйти в интернет, чтобы её показать. Сам Corvale ничего не отправляет.</translation>
    </message>
    <message>
        <source>Remove from copies</source>
        <translation>Удалить из копий</translation>
    </message>
    <message>
        <source>Remove %1 from copies</source>
        <translation>Удалить %1 из копий</translation>
    </message>
    <message>
        <source>Keep JPEG</source>
        <translation>Оставить JPEG</translation>
    </message>
    <message>
        <source>Copy JPEG photos as JPEG: the same compressed picture, without its metadata. Other photos are copied as PNG.</source>
        <translation>Копировать фото JPEG как JPEG: то же сжатое изображение, без его метаданных. Остальные фото копируются как PNG.</translation>
    </message>
    <message>
        <source>Keep format</source>
        <translation>Оставить формат</translation>
    </message>
    <message>
        <source>Copy every photo in its own format (JPEG, PNG, WebP, HEIC, AVIF): the same coded picture, without its metadata, at about the source&apos;s size.</source>
        <translation>Копировать каждое фото в его собственном формате (JPEG, PNG, WebP, HEIC, AVIF): то же закодированное изображение, без метаданных, примерно размера источника.</translation>
    </message>
    <message>
        <source>Creates standard sRGB PNGs. Other metadata and auxiliary images are omitted. Source files stay in place.</source>
        <translation>Создаёт стандартные PNG в sRGB. Прочие метаданные и вспомогательные изображения опускаются. Исходные файлы остаются на месте.</translation>
    </message>
    <message>
        <source>Save verified copies…</source>
        <translation>Сохранить копии…</translation>
    </message>
    <message>
        <source>Write verified copies to a new folder</source>
        <translation>Записать проверенные копии в новую папку</translation>
    </message>
    <message>
        <source>Export audit JSON…</source>
        <translation>Экспорт в JSON…</translation>
    </message>
    <message>
        <source>Save the audit manifest</source>
        <translation>Сохранить манифест аудита</translation>
    </message>
    <message>
        <source>Export audit CSV…</source>
        <translation>Экспорт в CSV…</translation>
    </message>
    <message>
        <source>Save the audit as CSV</source>
        <translation>Сохранить аудит как CSV</translation>
    </message>
    <message>
        <source>Compare prior JSON…</source>
        <translation>Сравнить с JSON…</translation>
    </message>
    <message>
        <source>Compare a prior manifest with this audit</source>
        <translation>Сравнить прежний манифест с этим аудитом</translation>
    </message>
    <message>
        <source>Changes since the prior audit</source>
        <translation>Изменения с прежнего аудита</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>List the unreadable files and skipped copies</source>
        <translation>Показать нечитаемые файлы и пропущенные копии</translation>
    </message>
    <message>
        <source>Show copies</source>
        <translation>Показать копии</translation>
    </message>
    <message>
        <source>Open the folder of the verified copies</source>
        <translation>Открыть папку проверенных копий</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Stop after the current image</source>
        <translation>Остановить после текущего изображения</translation>
    </message>
    <message>
        <source>Audit afresh</source>
        <translation>Проверить заново</translation>
    </message>
    <message>
        <source>Read every photo of this folder again</source>
        <translation>Заново прочитать каждое фото этой папки</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Ход работы</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v из %m</translation>
    </message>
    <message>
        <source>Example photos</source>
        <translation>Примеры фото</translation>
    </message>
    <message>
        <source>Audit stopped. The previous results stay: %1</source>
        <translation>Аудит остановлен. Прежние результаты сохраняются: %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
    <message>
        <source>Results of the previous audit, shown until the new one is done</source>
        <translation>Результаты прежнего аудита, показанные до окончания нового</translation>
    </message>
    <message>
        <source>Open in map</source>
        <translation>Открыть на карте</translation>
    </message>
    <message>
        <source>Unreadable files and skipped copies</source>
        <translation>Нечитаемые файлы и пропущенные копии</translation>
    </message>
    <message numerus="yes">
        <source>Showing all %n</source>
        <translation>
            <numerusform>Показаны все %n фото</numerusform>
            <numerusform>Показаны все %n фото</numerusform>
            <numerusform>Показаны все %n фото</numerusform>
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
        <translation>Значения, разделённые запятыми (*.csv)</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder to audit.</source>
        <translation>«%1» — не папка. Выберите папку для аудита.</translation>
    </message>
    <message>
        <source>There is no folder “%1”. Choose a folder to audit.</source>
        <translation>Папки «%1» нет. Выберите папку для аудита.</translation>
    </message>
    <message>
        <source>“%1” is inside the audited folder “%2”, so its copies would be audited with the photos next time. Choose a folder outside it.</source>
        <translation>«%1» находится внутри проверенной папки «%2», поэтому в следующий раз её копии проверялись бы вместе с фото. Выберите папку вне её.</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder, or type the name of a new one.</source>
        <translation>«%1» — не папка. Выберите папку или введите имя новой.</translation>
    </message>
    <message>
        <source>There is no folder “%1” to make “%2” in.</source>
        <translation>Нет папки «%1», чтобы создать в ней «%2».</translation>
    </message>
    <message>
        <source>Could not make the folder “%1”: %2.</source>
        <translation>Не удалось создать папку «%1»: %2.</translation>
    </message>
    <message>
        <source>Choose a Folder to Audit</source>
        <translation>Выбор папки для аудита</translation>
    </message>
    <message>
        <source>Choose Where to Save Verified Copies</source>
        <translation>Выбор места для проверенных копий</translation>
    </message>
    <message>
        <source>Save Here</source>
        <translation>Сохранить здесь</translation>
    </message>
    <message>
        <source>A new folder “Verified photos …” is made inside the folder you choose.</source>
        <translation>В выбранной папке будет создана новая папка «Verified photos …».</translation>
    </message>
    <message>
        <source>Stop Copying?</source>
        <translation>Остановить копирование?</translation>
    </message>
    <message>
        <source>Stop writing copies and close?</source>
        <translation>Прекратить запись копий и закрыть?</translation>
    </message>
    <message>
        <source>The images not reached yet will have no copy, and the folder will be marked as interrupted.</source>
        <translation>Изображения, до которых ещё не дошло, останутся без копии, а папка будет помечена как прерванная.</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>Остановить и закрыть</translation>
    </message>
    <message>
        <source>Continue Copying</source>
        <translation>Продолжить копирование</translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>No item matched: the manifest looks like one of another folder, or made with another key.</source>
        <translation>Ни один элемент не совпал: манифест, похоже, от другой папки или создан с другим ключом.</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n файл</numerusform>
            <numerusform>%n файла</numerusform>
            <numerusform>%n файлов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept as JPEG</source>
        <translation>
            <numerusform>%n осталась JPEG</numerusform>
            <numerusform>%n остались JPEG</numerusform>
            <numerusform>%n осталось JPEG</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept their format</source>
        <translation>
            <numerusform>%n сохранила формат</numerusform>
            <numerusform>%n сохранили формат</numerusform>
            <numerusform>%n сохранили формат</numerusform>
        </translation>
    </message>
    <message>
        <source>these formats are audited only; Corvale cannot rebuild their pictures as copies</source>
        <translation>эти форматы только проверяются; Corvale не может воссоздать их изображения в виде копий</translation>
    </message>
    <message numerus="yes">
        <source>%n images audited</source>
        <translation>
            <numerusform>%n изображение проверено</numerusform>
            <numerusform>%n изображения проверено</numerusform>
            <numerusform>%n изображений проверено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unreadable</source>
        <translation>
            <numerusform>%n нечитаемый</numerusform>
            <numerusform>%n нечитаемых</numerusform>
            <numerusform>%n нечитаемых</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not audited</source>
        <translation>
            <numerusform>%n не проверен</numerusform>
            <numerusform>%n не проверено</numerusform>
            <numerusform>%n не проверено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n read in part</source>
        <translation>
            <numerusform>%n прочитан частично</numerusform>
            <numerusform>%n прочитано частично</numerusform>
            <numerusform>%n прочитано частично</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unchanged since the last audit</source>
        <translation>
            <numerusform>%n без изменений с последнего аудита</numerusform>
            <numerusform>%n без изменений с последнего аудита</numerusform>
            <numerusform>%n без изменений с последнего аудита</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n verified copies</source>
        <translation>
            <numerusform>%n проверенная копия</numerusform>
            <numerusform>%n проверенные копии</numerusform>
            <numerusform>%n проверенных копий</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n пропущена</numerusform>
            <numerusform>%n пропущено</numerusform>
            <numerusform>%n пропущено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Interrupted · %1 of %n verified copies</source>
        <translation>
            <numerusform>Прервано · %1 из %n копии проверено</numerusform>
            <numerusform>Прервано · %1 из %n копий проверено</numerusform>
            <numerusform>Прервано · %1 из %n копий проверено</numerusform>
        </translation>
    </message>
    <message>
        <source>Copying %1 of %2…</source>
        <translation>Копирование %1 из %2…</translation>
    </message>
    <message numerus="yes">
        <source>%n differences compared by local item ID.</source>
        <translation>
            <numerusform>%n различие, сравнение по локальному ID элемента.</numerusform>
            <numerusform>%n различия, сравнение по локальному ID элемента.</numerusform>
            <numerusform>%n различий, сравнение по локальному ID элемента.</numerusform>
        </translation>
    </message>
    <message>
        <source>Verified</source>
        <translation>Проверено</translation>
    </message>
    <message>
        <source>Source SHA-256  %1</source>
        <translation>Источник SHA-256  %1</translation>
    </message>
    <message>
        <source>Copy SHA-256  %1</source>
        <translation>Копия SHA-256  %1</translation>
    </message>
    <message>
        <source>File  %1</source>
        <translation>Файл  %1</translation>
    </message>
    <message>
        <source>Format  %1, audited for its metadata; no copy is made</source>
        <translation>Формат  %1, проверены метаданные; копия не создаётся</translation>
    </message>
    <message>
        <source>Copy  %1</source>
        <translation>Копия  %1</translation>
    </message>
    <message>
        <source>Copy  skipped: %1</source>
        <translation>Копия  пропущена: %1</translation>
    </message>
    <message>
        <source>Since the prior manifest: %1</source>
        <translation>С прежнего манифеста: %1</translation>
    </message>
    <message>
        <source>new, not in it</source>
        <translation>новый, отсутствует в нём</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 удалено</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 добавлено</translation>
    </message>
    <message>
        <source>same fields, different bytes</source>
        <translation>те же поля, другие байты</translation>
    </message>
    <message>
        <source>same photo, new copy</source>
        <translation>то же фото, новая копия</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>без изменений</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Showing %1 of %2 · only %3</source>
        <translation>Показано %1 из %2 · только %3</translation>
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
        <translation>ничего не найдено</translation>
    </message>
    <message>
        <source>verified copy</source>
        <translation>проверенная копия</translation>
    </message>
    <message>
        <source>no copy: the copy run was stopped before this photo</source>
        <translation>нет копии: копирование остановлено до этого фото</translation>
    </message>
    <message>
        <source>copy skipped: %1</source>
        <translation>копия пропущена: %1</translation>
    </message>
    <message>
        <source>no copy</source>
        <translation>нет копии</translation>
    </message>
    <message>
        <source>%1 written to “%2”.</source>
        <translation>%1 записан в «%2».</translation>
    </message>
    <message numerus="yes">
        <source>%n photos changed</source>
        <translation>
            <numerusform>%n фото изменено</numerusform>
            <numerusform>%n фото изменено</numerusform>
            <numerusform>%n фото изменено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a new copy</source>
        <translation>
            <numerusform>%n с новой копией</numerusform>
            <numerusform>%n с новой копией</numerusform>
            <numerusform>%n с новой копией</numerusform>
        </translation>
    </message>
    <message>
        <source>The last comparison failed; these lines are from the one before it.</source>
        <translation>Последнее сравнение не удалось; эти строки из предыдущего.</translation>
    </message>
    <message>
        <source>%1 is no longer in the folder.</source>
        <translation>%1 больше нет в папке.</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>нечитаемый</translation>
    </message>
    <message>
        <source>not audited</source>
        <translation>не проверен</translation>
    </message>
    <message>
        <source>read in part</source>
        <translation>прочитан частично</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>пропущена</translation>
    </message>
    <message>
        <source>No changes to matched items.</source>
        <translation>Нет изменений в совпавших элементах.</translation>
    </message>
    <message>
        <source>Example audit</source>
        <translation>Пример аудита</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Результаты аудита</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>Чтение…</translation>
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
        <translation>Элемент %1</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>Пропущено: %1</translation>
    </message>
    <message>
        <source>The item ID: a keyed digest of the photo&apos;s path below the audited folder, which names the photo in reports without giving its name away. The table shows its first 12 characters; reports, comparisons and the copies&apos; names (Photo-&lt;item ID&gt;.png) use all 24.</source>
        <translation>ID элемента: дайджест с ключом пути фото внутри проверенной папки, который называет фото в отчётах, не раскрывая его имени. Таблица показывает первые 12 символов; отчёты, сравнения и имена копий (Photo-&lt;item ID&gt;.png) используют все 24.</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>Элемент</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Найдено</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копия</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>Reading image metadata…</source>
        <translation>Чтение метаданных изображений…</translation>
    </message>
    <message>
        <source>Writing copies and comparing decoded pixels…</source>
        <translation>Запись копий и сравнение декодированных пикселей…</translation>
    </message>
    <message>
        <source>Choose a destination outside the scanned directory.</source>
        <translation>Выберите место вне проверенной папки.</translation>
    </message>
    <message>
        <source>Manifest saved.</source>
        <translation>Манифест сохранён.</translation>
    </message>
    <message>
        <source>Stopping after the current image…</source>
        <translation>Остановка после текущего изображения…</translation>
    </message>
    <message>
        <source>Audit stopped; the previous results stay.</source>
        <translation>Аудит остановлен; прежние результаты сохраняются.</translation>
    </message>
</context>
<context>
    <name>SummaryTile</name>
    <message>
        <source>Show only the photos with %1; again to show all</source>
        <translation>Показать только фото с %1; ещё раз — показать все</translation>
    </message>
</context>
</TS>
