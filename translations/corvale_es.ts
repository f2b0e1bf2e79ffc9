<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>BusyIndicator</name>
    <message>
        <source>Working</source>
        <translation>Procesando</translation>
    </message>
</context>
<context>
    <name>Corvale</name>
    <message>
        <source>Writing “%1”…</source>
        <translation>Escribiendo «%1»…</translation>
    </message>
    <message>
        <source>Comparing with “%1”…</source>
        <translation>Comparando con «%1»…</translation>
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
        <translation>Cerrar la ventana</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Directory audit</source>
        <translation>Auditoría de carpeta</translation>
    </message>
    <message>
        <source>Choose directory…</source>
        <translation>Elegir carpeta…</translation>
    </message>
    <message>
        <source>Choose directory</source>
        <translation>Elegir carpeta</translation>
    </message>
    <message>
        <source>Choose a directory to audit</source>
        <translation>Elegir una carpeta para auditar</translation>
    </message>
    <message>
        <source>Audited folder</source>
        <translation>Carpeta auditada</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Resultados de la auditoría</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Mostrar en el gestor de archivos</translation>
    </message>
    <message>
        <source>Details of the selected photo</source>
        <translation>Detalles de la foto seleccionada</translation>
    </message>
    <message>
        <source>File, findings and digests of the selected item</source>
        <translation>Archivo, hallazgos y resúmenes del elemento seleccionado</translation>
    </message>
    <message>
        <source>Preview of the selected item</source>
        <translation>Vista previa del elemento seleccionado</translation>
    </message>
    <message>
        <source>Positions of the GPS findings</source>
        <translation>Posiciones de los hallazgos GPS</translation>
    </message>
    <message>
        <source>Opens the position in your map application, which may go online to show it. Corvale itself sends nothing.</source>
        <translation>Abre la posición en su aplicación de mapas, que puede conectarse a internet para mostrarla. Corvale no envía nada.</translation>
    </message>
    <message>
        <source>Remove from copies</source>
        <translation>Quitar de las copias</translation>
    </message>
    <message>
        <source>Remove %1 from copies</source>
        <translation>Quitar %1 de las copias</translation>
    </message>
    <message>
        <source>Keep JPEG</source>
        <translation>Mantener JPEG</translation>
    </message>
    <message>
        <source>Copy JPEG photos as JPEG: the same compressed picture, without its metadata. Other photos are copied as PNG.</source>
        <translation>Copiar las fotos JPEG como JPEG: la misma imagen comprimida, sin sus metadatos. Las demás fotos se copian como PNG.</translation>
    </message>
    <message>
        <source>Keep format</source>
        <translation>Mantener formato</translation>
    </message>
    <message>
        <source>Copy every photo in its own format (JPEG, PNG, WebP, HEIC, AVIF): the same coded picture, without its metadata, at about the source&apos;s size.</source>
        <translation>Copiar cada foto en su propio formato (JPEG, PNG, WebP, HEIC, AVIF): la misma imagen codificada, sin sus metadatos, con un tamaño parecido al del original.</translation>
    </message>
    <message>
        <source>Creates standard sRGB PNGs. Other metadata and auxiliary images are omitted. Source files stay in place.</source>
        <translation>Crea PNG sRGB estándar. Se omiten los demás metadatos y las imágenes auxiliares. Los archivos de origen no se mueven.</translation>
    </message>
    <message>
        <source>Save verified copies…</source>
        <translation>Guardar copias verificadas…</translation>
    </message>
    <message>
        <source>Write verified copies to a new folder</source>
        <translation>Escribir copias verificadas en una carpeta nueva</translation>
    </message>
    <message>
        <source>Export audit JSON…</source>
        <translation>Exportar JSON…</translation>
    </message>
    <message>
        <source>Save the audit manifest</source>
        <translation>Guardar el manifiesto de la auditoría</translation>
    </message>
    <message>
        <source>Export audit CSV…</source>
        <translation>Exportar CSV…</translation>
    </message>
    <message>
        <source>Save the audit as CSV</source>
        <translation>Guardar la auditoría como CSV</translation>
    </message>
    <message>
        <source>Compare prior JSON…</source>
        <translation>Comparar JSON anterior…</translation>
    </message>
    <message>
        <source>Compare a prior manifest with this audit</source>
        <translation>Comparar un manifiesto anterior con esta auditoría</translation>
    </message>
    <message>
        <source>Changes since the prior audit</source>
        <translation>Cambios desde la auditoría anterior</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>List the unreadable files and skipped copies</source>
        <translation>Enumerar los archivos ilegibles y las copias omitidas</translation>
    </message>
    <message>
        <source>Show copies</source>
        <translation>Mostrar copias</translation>
    </message>
    <message>
        <source>Open the folder of the verified copies</source>
        <translation>Abrir la carpeta de las copias verificadas</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Stop after the current image</source>
        <translation>Detener tras la imagen actual</translation>
    </message>
    <message>
        <source>Audit afresh</source>
        <translation>Auditar de nuevo</translation>
    </message>
    <message>
        <source>Read every photo of this folder again</source>
        <translation>Volver a leer cada foto de esta carpeta</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v de %m</translation>
    </message>
    <message>
        <source>Example photos</source>
        <translation>Fotos de ejemplo</translation>
    </message>
    <message>
        <source>Audit stopped. The previous results stay: %1</source>
        <translation>Auditoría detenida. Se mantienen los resultados anteriores: %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Results of the previous audit, shown until the new one is done</source>
        <translation>Resultados de la auditoría anterior, visibles hasta que termine la nueva</translation>
    </message>
    <message>
        <source>Open in map</source>
        <translation>Abrir en el mapa</translation>
    </message>
    <message>
        <source>Unreadable files and skipped copies</source>
        <translation>Archivos ilegibles y copias omitidas</translation>
    </message>
    <message numerus="yes">
        <source>Showing all %n</source>
        <translation>
            <numerusform>%n foto mostrada, todas</numerusform>
            <numerusform>Las %n fotos mostradas</numerusform>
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
        <translation>Valores separados por comas (*.csv)</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder to audit.</source>
        <translation>«%1» no es una carpeta. Elija una carpeta para auditar.</translation>
    </message>
    <message>
        <source>There is no folder “%1”. Choose a folder to audit.</source>
        <translation>No existe la carpeta «%1». Elija una carpeta para auditar.</translation>
    </message>
    <message>
        <source>“%1” is inside the audited folder “%2”, so its copies would be audited with the photos next time. Choose a folder outside it.</source>
        <translation>«%1» está dentro de la carpeta auditada «%2», así que sus copias se auditarían con las fotos la próxima vez. Elija una carpeta fuera de ella.</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder, or type the name of a new one.</source>
        <translation>«%1» no es una carpeta. Elija una carpeta o escriba el nombre de una nueva.</translation>
    </message>
    <message>
        <source>There is no folder “%1” to make “%2” in.</source>
        <translation>No existe la carpeta «%1» en la que crear «%2».</translation>
    </message>
    <message>
        <source>Could not make the folder “%1”: %2.</source>
        <translation>No se pudo crear la carpeta «%1»: %2.</translation>
    </message>
    <message>
        <source>Choose a Folder to Audit</source>
        <translation>Elegir una carpeta para auditar</translation>
    </message>
    <message>
        <source>Choose Where to Save Verified Copies</source>
        <translation>Elegir dónde guardar las copias verificadas</translation>
    </message>
    <message>
        <source>Save Here</source>
        <translation>Guardar aquí</translation>
    </message>
    <message>
        <source>A new folder “Verified photos …” is made inside the folder you choose.</source>
        <translation>Se crea una carpeta nueva «Verified photos …» dentro de la carpeta que elija.</translation>
    </message>
    <message>
        <source>Stop Copying?</source>
        <translation>¿Detener la copia?</translation>
    </message>
    <message>
        <source>Stop writing copies and close?</source>
        <translation>¿Dejar de escribir copias y cerrar?</translation>
    </message>
    <message>
        <source>The images not reached yet will have no copy, and the folder will be marked as interrupted.</source>
        <translation>Las imágenes aún no alcanzadas no tendrán copia y la carpeta se marcará como interrumpida.</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>Detener y cerrar</translation>
    </message>
    <message>
        <source>Continue Copying</source>
        <translation>Seguir copiando</translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>No item matched: the manifest looks like one of another folder, or made with another key.</source>
        <translation>Ningún elemento coincide: el manifiesto parece de otra carpeta o hecho con otra clave.</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n archivo</numerusform>
            <numerusform>%n archivos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept as JPEG</source>
        <translation>
            <numerusform>%n mantenida como JPEG</numerusform>
            <numerusform>%n mantenidas como JPEG</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept their format</source>
        <translation>
            <numerusform>%n mantuvo su formato</numerusform>
            <numerusform>%n mantuvieron su formato</numerusform>
        </translation>
    </message>
    <message>
        <source>these formats are audited only; Corvale cannot rebuild their pictures as copies</source>
        <translation>estos formatos solo se auditan; Corvale no puede reconstruir sus imágenes como copias</translation>
    </message>
    <message numerus="yes">
        <source>%n images audited</source>
        <translation>
            <numerusform>%n imagen auditada</numerusform>
            <numerusform>%n imágenes auditadas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unreadable</source>
        <translation>
            <numerusform>%n ilegible</numerusform>
            <numerusform>%n ilegibles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not audited</source>
        <translation>
            <numerusform>%n sin auditar</numerusform>
            <numerusform>%n sin auditar</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n read in part</source>
        <translation>
            <numerusform>%n leída en parte</numerusform>
            <numerusform>%n leídas en parte</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unchanged since the last audit</source>
        <translation>
            <numerusform>%n sin cambios desde la última auditoría</numerusform>
            <numerusform>%n sin cambios desde la última auditoría</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n verified copies</source>
        <translation>
            <numerusform>%n copia verificada</numerusform>
            <numerusform>%n copias verificadas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n omitida</numerusform>
            <numerusform>%n omitidas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Interrupted · %1 of %n verified copies</source>
        <translation>
            <numerusform>Interrumpido · %1 de %n copia verificada</numerusform>
            <numerusform>Interrumpido · %1 de %n copias verificadas</numerusform>
        </translation>
    </message>
    <message>
        <source>Copying %1 of %2…</source>
        <translation>Copiando %1 de %2…</translation>
    </message>
    <message numerus="yes">
        <source>%n differences compared by local item ID.</source>
        <translation>
            <numerusform>%n diferencia, comparada por ID local de elemento.</numerusform>
            <numerusform>%n diferencias, comparadas por ID local de elemento.</numerusform>
        </translation>
    </message>
    <message>
        <source>Verified</source>
        <translation>Verificada</translation>
    </message>
    <message>
        <source>Source SHA-256  %1</source>
        <translation>Origen SHA-256  %1</translation>
    </message>
    <message>
        <source>Copy SHA-256  %1</source>
        <translation>Copia SHA-256  %1</translation>
    </message>
    <message>
        <source>File  %1</source>
        <translation>Archivo  %1</translation>
    </message>
    <message>
        <source>Format  %1, audited for its metadata; no copy is made</source>
        <translation>Formato  %1, auditado por sus metadatos; no se hace copia</translation>
    </message>
    <message>
        <source>Copy  %1</source>
        <translation>Copia  %1</translation>
    </message>
    <message>
        <source>Copy  skipped: %1</source>
        <translation>Copia  omitida: %1</translation>
    </message>
    <message>
        <source>Since the prior manifest: %1</source>
        <translation>Desde el manifiesto anterior: %1</translation>
    </message>
    <message>
        <source>new, not in it</source>
        <translation>nuevo, no figura en él</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 quitado</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 añadido</translation>
    </message>
    <message>
        <source>same fields, different bytes</source>
        <translation>mismos campos, bytes distintos</translation>
    </message>
    <message>
        <source>same photo, new copy</source>
        <translation>misma foto, copia nueva</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>sin cambios</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Showing %1 of %2 · only %3</source>
        <translation>Mostrando %1 de %2 · solo %3</translation>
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
        <translation>nada encontrado</translation>
    </message>
    <message>
        <source>verified copy</source>
        <translation>copia verificada</translation>
    </message>
    <message>
        <source>no copy: the copy run was stopped before this photo</source>
        <translation>sin copia: la copia se detuvo antes de esta foto</translation>
    </message>
    <message>
        <source>copy skipped: %1</source>
        <translation>copia omitida: %1</translation>
    </message>
    <message>
        <source>no copy</source>
        <translation>sin copia</translation>
    </message>
    <message>
        <source>%1 written to “%2”.</source>
        <translation>%1 escrito en «%2».</translation>
    </message>
    <message numerus="yes">
        <source>%n photos changed</source>
        <translation>
            <numerusform>%n foto cambiada</numerusform>
            <numerusform>%n fotos cambiadas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a new copy</source>
        <translation>
            <numerusform>%n con copia nueva</numerusform>
            <numerusform>%n con copia nueva</numerusform>
        </translation>
    </message>
    <message>
        <source>The last comparison failed; these lines are from the one before it.</source>
        <translation>La última comparación falló; estas líneas son de la anterior.</translation>
    </message>
    <message>
        <source>%1 is no longer in the folder.</source>
        <translation>%1 ya no está en la carpeta.</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>ilegible</translation>
    </message>
    <message>
        <source>not audited</source>
        <translation>sin auditar</translation>
    </message>
    <message>
        <source>read in part</source>
        <translation>leído en parte</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>omitida</translation>
    </message>
    <message>
        <source>No changes to matched items.</source>
        <translation>Sin cambios en los elementos coincidentes.</translation>
    </message>
    <message>
        <source>Example audit</source>
        <translation>Auditoría de ejemplo</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Resultados de la auditoría</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>Leyendo…</translation>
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
        <translation>Elemento %1</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>Omitida: %1</translation>
    </message>
    <message>
        <source>The item ID: a keyed digest of the photo&apos;s path below the audited folder, which names the photo in reports without giving its name away. The table shows its first 12 characters; reports, comparisons and the copies&apos; names (Photo-&lt;item ID&gt;.png) use all 24.</source>
        <translation>El ID de elemento: un resumen con clave de la ruta de la foto bajo la carpeta auditada, que nombra la foto en los informes sin revelar su nombre. La tabla muestra sus 12 primeros caracteres; los informes, las comparaciones y los nombres de las copias (Photo-&lt;item ID&gt;.png) usan los 24.</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>Elemento</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Hallado</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copia</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>Reading image metadata…</source>
        <translation>Leyendo los metadatos de las imágenes…</translation>
    </message>
    <message>
        <source>Writing copies and comparing decoded pixels…</source>
        <translation>Escribiendo copias y comparando los píxeles decodificados…</translation>
    </message>
    <message>
        <source>Choose a destination outside the scanned directory.</source>
        <translation>Elija un destino fuera de la carpeta auditada.</translation>
    </message>
    <message>
        <source>Manifest saved.</source>
        <translation>Manifiesto guardado.</translation>
    </message>
    <message>
        <source>Stopping after the current image…</source>
        <translation>Deteniendo tras la imagen actual…</translation>
    </message>
    <message>
        <source>Audit stopped; the previous results stay.</source>
        <translation>Auditoría detenida; se mantienen los resultados anteriores.</translation>
    </message>
</context>
<context>
    <name>SummaryTile</name>
    <message>
        <source>Show only the photos with %1; again to show all</source>
        <translation>Mostrar solo las fotos con %1; otra vez para mostrar todas</translation>
    </message>
</context>
</TS>
