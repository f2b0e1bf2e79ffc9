<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>BusyIndicator</name>
    <message>
        <source>Working</source>
        <translation>Wird bearbeitet</translation>
    </message>
</context>
<context>
    <name>Corvale</name>
    <message>
        <source>Writing “%1”…</source>
        <translation>„%1“ wird geschrieben…</translation>
    </message>
    <message>
        <source>Comparing with “%1”…</source>
        <translation>Vergleich mit „%1“…</translation>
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
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Directory audit</source>
        <translation>Ordnerprüfung</translation>
    </message>
    <message>
        <source>Choose directory…</source>
        <translation>Ordner wählen…</translation>
    </message>
    <message>
        <source>Choose directory</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Choose a directory to audit</source>
        <translation>Einen Ordner zum Prüfen wählen</translation>
    </message>
    <message>
        <source>Audited folder</source>
        <translation>Geprüfter Ordner</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Prüfergebnisse</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>In der Dateiverwaltung zeigen</translation>
    </message>
    <message>
        <source>Details of the selected photo</source>
        <translation>Details des gewählten Fotos</translation>
    </message>
    <message>
        <source>File, findings and digests of the selected item</source>
        <translation>Datei, Funde und Prüfsummen des gewählten Eintrags</translation>
    </message>
    <message>
        <source>Preview of the selected item</source>
        <translation>Vorschau des gewählten Eintrags</translation>
    </message>
    <message>
        <source>Positions of the GPS findings</source>
        <translation>Positionen der GPS-Funde</translation>
    </message>
    <message>
        <source>Opens the position in your map application, which may go online to show it. Corvale itself sends nothing.</source>
        <translation>Öffnet die Position in Ihrer Kartenanwendung, die dafür online gehen kann. Corvale selbst sendet nichts.</translation>
    </message>
    <message>
        <source>Remove from copies</source>
        <translation>Aus Kopien entfernen</translation>
    </message>
    <message>
        <source>Remove %1 from copies</source>
        <translation>%1 aus Kopien entfernen</translation>
    </message>
    <message>
        <source>Keep JPEG</source>
        <translation>JPEG behalten</translation>
    </message>
    <message>
        <source>Copy JPEG photos as JPEG: the same compressed picture, without its metadata. Other photos are copied as PNG.</source>
        <translation>JPEG-Fotos als JPEG kopieren: dasselbe komprimierte Bild, ohne seine Metadaten. Andere Fotos werden als PNG kopiert.</translation>
    </message>
    <message>
        <source>Keep format</source>
        <translation>Format behalten</translation>
    </message>
    <message>
        <source>Copy every photo in its own format (JPEG, PNG, WebP, HEIC, AVIF): the same coded picture, without its metadata, at about the source&apos;s size.</source>
        <translation>Jedes Foto in seinem eigenen Format kopieren (JPEG, PNG, WebP, HEIC, AVIF): dasselbe codierte Bild, ohne seine Metadaten, etwa so groß wie die Quelle.</translation>
    </message>
    <message>
        <source>Creates standard sRGB PNGs. Other metadata and auxiliary images are omitted. Source files stay in place.</source>
        <translation>Erstellt Standard-sRGB-PNGs. Andere Metadaten und Hilfsbilder entfallen. Quelldateien bleiben, wo sie sind.</translation>
    </message>
    <message>
        <source>Save verified copies…</source>
        <translation>Geprüfte Kopien speichern…</translation>
    </message>
    <message>
        <source>Write verified copies to a new folder</source>
        <translation>Geprüfte Kopien in einen neuen Ordner schreiben</translation>
    </message>
    <message>
        <source>Export audit JSON…</source>
        <translation>Als JSON exportieren…</translation>
    </message>
    <message>
        <source>Save the audit manifest</source>
        <translation>Das Prüfmanifest speichern</translation>
    </message>
    <message>
        <source>Export audit CSV…</source>
        <translation>Als CSV exportieren…</translation>
    </message>
    <message>
        <source>Save the audit as CSV</source>
        <translation>Die Prüfung als CSV speichern</translation>
    </message>
    <message>
        <source>Compare prior JSON…</source>
        <translation>Früheres JSON vergleichen…</translation>
    </message>
    <message>
        <source>Compare a prior manifest with this audit</source>
        <translation>Ein früheres Manifest mit dieser Prüfung vergleichen</translation>
    </message>
    <message>
        <source>Changes since the prior audit</source>
        <translation>Änderungen seit der früheren Prüfung</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>List the unreadable files and skipped copies</source>
        <translation>Die unlesbaren Dateien und übersprungenen Kopien auflisten</translation>
    </message>
    <message>
        <source>Show copies</source>
        <translation>Kopien zeigen</translation>
    </message>
    <message>
        <source>Open the folder of the verified copies</source>
        <translation>Den Ordner der geprüften Kopien öffnen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop after the current image</source>
        <translation>Nach dem aktuellen Bild anhalten</translation>
    </message>
    <message>
        <source>Audit afresh</source>
        <translation>Neu prüfen</translation>
    </message>
    <message>
        <source>Read every photo of this folder again</source>
        <translation>Jedes Foto dieses Ordners erneut lesen</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v von %m</translation>
    </message>
    <message>
        <source>Example photos</source>
        <translation>Beispielfotos</translation>
    </message>
    <message>
        <source>Audit stopped. The previous results stay: %1</source>
        <translation>Prüfung angehalten. Die vorherigen Ergebnisse bleiben: %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Results of the previous audit, shown until the new one is done</source>
        <translation>Ergebnisse der vorherigen Prüfung, gezeigt, bis die neue fertig ist</translation>
    </message>
    <message>
        <source>Open in map</source>
        <translation>Auf Karte öffnen</translation>
    </message>
    <message>
        <source>Unreadable files and skipped copies</source>
        <translation>Unlesbare Dateien und übersprungene Kopien</translation>
    </message>
    <message numerus="yes">
        <source>Showing all %n</source>
        <translation>
            <numerusform>%n Foto angezeigt, alle</numerusform>
            <numerusform>Alle %n Fotos angezeigt</numerusform>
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
        <translation>Kommagetrennte Werte (*.csv)</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder to audit.</source>
        <translation>„%1“ ist kein Ordner. Wählen Sie einen Ordner zum Prüfen.</translation>
    </message>
    <message>
        <source>There is no folder “%1”. Choose a folder to audit.</source>
        <translation>Es gibt keinen Ordner „%1“. Wählen Sie einen Ordner zum Prüfen.</translation>
    </message>
    <message>
        <source>“%1” is inside the audited folder “%2”, so its copies would be audited with the photos next time. Choose a folder outside it.</source>
        <translation>„%1“ liegt im geprüften Ordner „%2“, daher würden seine Kopien beim nächsten Mal mit den Fotos geprüft. Wählen Sie einen Ordner außerhalb davon.</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder, or type the name of a new one.</source>
        <translation>„%1“ ist kein Ordner. Wählen Sie einen Ordner oder geben Sie den Namen eines neuen ein.</translation>
    </message>
    <message>
        <source>There is no folder “%1” to make “%2” in.</source>
        <translation>Es gibt keinen Ordner „%1“, in dem „%2“ angelegt werden könnte.</translation>
    </message>
    <message>
        <source>Could not make the folder “%1”: %2.</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden: %2.</translation>
    </message>
    <message>
        <source>Choose a Folder to Audit</source>
        <translation>Ordner zum Prüfen wählen</translation>
    </message>
    <message>
        <source>Choose Where to Save Verified Copies</source>
        <translation>Speicherort der geprüften Kopien wählen</translation>
    </message>
    <message>
        <source>Save Here</source>
        <translation>Hier speichern</translation>
    </message>
    <message>
        <source>A new folder “Verified photos …” is made inside the folder you choose.</source>
        <translation>Im gewählten Ordner wird ein neuer Ordner „Verified photos …“ angelegt.</translation>
    </message>
    <message>
        <source>Stop Copying?</source>
        <translation>Kopieren anhalten?</translation>
    </message>
    <message>
        <source>Stop writing copies and close?</source>
        <translation>Schreiben der Kopien anhalten und schließen?</translation>
    </message>
    <message>
        <source>The images not reached yet will have no copy, and the folder will be marked as interrupted.</source>
        <translation>Die noch nicht erreichten Bilder erhalten keine Kopie, und der Ordner wird als unterbrochen markiert.</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>Anhalten und schließen</translation>
    </message>
    <message>
        <source>Continue Copying</source>
        <translation>Weiter kopieren</translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>No item matched: the manifest looks like one of another folder, or made with another key.</source>
        <translation>Kein Eintrag stimmte überein: Das Manifest scheint zu einem anderen Ordner zu gehören oder mit einem anderen Schlüssel erstellt.</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept as JPEG</source>
        <translation>
            <numerusform>%n als JPEG behalten</numerusform>
            <numerusform>%n als JPEG behalten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept their format</source>
        <translation>
            <numerusform>%n behielt sein Format</numerusform>
            <numerusform>%n behielten ihr Format</numerusform>
        </translation>
    </message>
    <message>
        <source>these formats are audited only; Corvale cannot rebuild their pictures as copies</source>
        <translation>diese Formate werden nur geprüft; Corvale kann ihre Bilder nicht als Kopien neu aufbauen</translation>
    </message>
    <message numerus="yes">
        <source>%n images audited</source>
        <translation>
            <numerusform>%n Bild geprüft</numerusform>
            <numerusform>%n Bilder geprüft</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unreadable</source>
        <translation>
            <numerusform>%n unlesbar</numerusform>
            <numerusform>%n unlesbar</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not audited</source>
        <translation>
            <numerusform>%n nicht geprüft</numerusform>
            <numerusform>%n nicht geprüft</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n read in part</source>
        <translation>
            <numerusform>%n teilweise gelesen</numerusform>
            <numerusform>%n teilweise gelesen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unchanged since the last audit</source>
        <translation>
            <numerusform>%n unverändert seit der letzten Prüfung</numerusform>
            <numerusform>%n unverändert seit der letzten Prüfung</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n verified copies</source>
        <translation>
            <numerusform>%n geprüfte Kopie</numerusform>
            <numerusform>%n geprüfte Kopien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n übersprungen</numerusform>
            <numerusform>%n übersprungen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Interrupted · %1 of %n verified copies</source>
        <translation>
            <numerusform>Unterbrochen · %1 von %n Kopie geprüft</numerusform>
            <numerusform>Unterbrochen · %1 von %n Kopien geprüft</numerusform>
        </translation>
    </message>
    <message>
        <source>Copying %1 of %2…</source>
        <translation>Kopiere %1 von %2…</translation>
    </message>
    <message numerus="yes">
        <source>%n differences compared by local item ID.</source>
        <translation>
            <numerusform>%n Unterschied, verglichen nach lokaler Eintrags-ID.</numerusform>
            <numerusform>%n Unterschiede, verglichen nach lokaler Eintrags-ID.</numerusform>
        </translation>
    </message>
    <message>
        <source>Verified</source>
        <translation>Geprüft</translation>
    </message>
    <message>
        <source>Source SHA-256  %1</source>
        <translation>Quelle SHA-256  %1</translation>
    </message>
    <message>
        <source>Copy SHA-256  %1</source>
        <translation>Kopie SHA-256  %1</translation>
    </message>
    <message>
        <source>File  %1</source>
        <translation>Datei  %1</translation>
    </message>
    <message>
        <source>Format  %1, audited for its metadata; no copy is made</source>
        <translation>Format  %1, auf Metadaten geprüft; es wird keine Kopie erstellt</translation>
    </message>
    <message>
        <source>Copy  %1</source>
        <translation>Kopie  %1</translation>
    </message>
    <message>
        <source>Copy  skipped: %1</source>
        <translation>Kopie  übersprungen: %1</translation>
    </message>
    <message>
        <source>Since the prior manifest: %1</source>
        <translation>Seit dem früheren Manifest: %1</translation>
    </message>
    <message>
        <source>new, not in it</source>
        <translation>neu, nicht darin</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 entfernt</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 hinzugekommen</translation>
    </message>
    <message>
        <source>same fields, different bytes</source>
        <translation>gleiche Felder, andere Bytes</translation>
    </message>
    <message>
        <source>same photo, new copy</source>
        <translation>gleiches Foto, neue Kopie</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>keine Änderung</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Showing %1 of %2 · only %3</source>
        <translation>%1 von %2 angezeigt · nur %3</translation>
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
        <translation>nichts gefunden</translation>
    </message>
    <message>
        <source>verified copy</source>
        <translation>geprüfte Kopie</translation>
    </message>
    <message>
        <source>no copy: the copy run was stopped before this photo</source>
        <translation>keine Kopie: der Kopierlauf wurde vor diesem Foto angehalten</translation>
    </message>
    <message>
        <source>copy skipped: %1</source>
        <translation>Kopie übersprungen: %1</translation>
    </message>
    <message>
        <source>no copy</source>
        <translation>keine Kopie</translation>
    </message>
    <message>
        <source>%1 written to “%2”.</source>
        <translation>%1 in „%2“ geschrieben.</translation>
    </message>
    <message numerus="yes">
        <source>%n photos changed</source>
        <translation>
            <numerusform>%n Foto geändert</numerusform>
            <numerusform>%n Fotos geändert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a new copy</source>
        <translation>
            <numerusform>%n mit neuer Kopie</numerusform>
            <numerusform>%n mit neuer Kopie</numerusform>
        </translation>
    </message>
    <message>
        <source>The last comparison failed; these lines are from the one before it.</source>
        <translation>Der letzte Vergleich ist fehlgeschlagen; diese Zeilen stammen vom vorherigen.</translation>
    </message>
    <message>
        <source>%1 is no longer in the folder.</source>
        <translation>%1 ist nicht mehr im Ordner.</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>unlesbar</translation>
    </message>
    <message>
        <source>not audited</source>
        <translation>nicht geprüft</translation>
    </message>
    <message>
        <source>read in part</source>
        <translation>teilweise gelesen</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>übersprungen</translation>
    </message>
    <message>
        <source>No changes to matched items.</source>
        <translation>Keine Änderungen an übereinstimmenden Einträgen.</translation>
    </message>
    <message>
        <source>Example audit</source>
        <translation>Beispielprüfung</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Prüfergebnisse</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>Wird gelesen…</translation>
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
        <translation>Eintrag %1</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>Übersprungen: %1</translation>
    </message>
    <message>
        <source>The item ID: a keyed digest of the photo&apos;s path below the audited folder, which names the photo in reports without giving its name away. The table shows its first 12 characters; reports, comparisons and the copies&apos; names (Photo-&lt;item ID&gt;.png) use all 24.</source>
        <translation>Die Eintrags-ID: eine verschlüsselte Prüfsumme des Pfads des Fotos unterhalb des geprüften Ordners, die das Foto in Berichten benennt, ohne seinen Namen preiszugeben. Die Tabelle zeigt ihre ersten 12 Zeichen; Berichte, Vergleiche und die Namen der Kopien (Photo-&lt;item ID&gt;.png) verwenden alle 24.</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Gefunden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopie</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>Reading image metadata…</source>
        <translation>Bildmetadaten werden gelesen…</translation>
    </message>
    <message>
        <source>Writing copies and comparing decoded pixels…</source>
        <translation>Kopien werden geschrieben und decodierte Pixel verglichen…</translation>
    </message>
    <message>
        <source>Choose a destination outside the scanned directory.</source>
        <translation>Wählen Sie ein Ziel außerhalb des geprüften Ordners.</translation>
    </message>
    <message>
        <source>Manifest saved.</source>
        <translation>Manifest gespeichert.</translation>
    </message>
    <message>
        <source>Stopping after the current image…</source>
        <translation>Wird nach dem aktuellen Bild angehalten…</translation>
    </message>
    <message>
        <source>Audit stopped; the previous results stay.</source>
        <translation>Prüfung angehalten; die vorherigen Ergebnisse bleiben.</translation>
    </message>
</context>
<context>
    <name>SummaryTile</name>
    <message>
        <source>Show only the photos with %1; again to show all</source>
        <translation>Nur die Fotos mit %1 zeigen; erneut, um alle zu zeigen</translation>
    </message>
</context>
</TS>
