<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>BusyIndicator</name>
    <message>
        <source>Working</source>
        <translation>Processando</translation>
    </message>
</context>
<context>
    <name>Corvale</name>
    <message>
        <source>Writing “%1”…</source>
        <translation>Gravando “%1”…</translation>
    </message>
    <message>
        <source>Comparing with “%1”…</source>
        <translation>Comparando com “%1”…</translation>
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
        <translation>Fechar a janela</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>Directory audit</source>
        <translation>Auditoria de pasta</translation>
    </message>
    <message>
        <source>Choose directory…</source>
        <translation>Escolher pasta…</translation>
    </message>
    <message>
        <source>Choose directory</source>
        <translation>Escolher pasta</translation>
    </message>
    <message>
        <source>Choose a directory to audit</source>
        <translation>Escolher uma pasta para auditar</translation>
    </message>
    <message>
        <source>Audited folder</source>
        <translation>Pasta auditada</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Resultados da auditoria</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Mostrar no gerenciador de arquivos</translation>
    </message>
    <message>
        <source>Details of the selected photo</source>
        <translation>Detalhes da foto selecionada</translation>
    </message>
    <message>
        <source>File, findings and digests of the selected item</source>
        <translation>Arquivo, achados e resumos do item selecionado</translation>
    </message>
    <message>
        <source>Preview of the selected item</source>
        <translation>Prévia do item selecionado</translation>
    </message>
    <message>
        <source>Positions of the GPS findings</source>
        <translation>Posições dos achados de GPS</translation>
    </message>
    <message>
        <source>Opens the position in your map application, which may go online to show it. Corvale itself sends nothing.</source>
        <translation>Abre a posição no seu aplicativo de mapas, que pode acessar a internet para mostrá-la. O Corvale em si não envia nada.</translation>
    </message>
    <message>
        <source>Remove from copies</source>
        <translation>Remover das cópias</translation>
    </message>
    <message>
        <source>Remove %1 from copies</source>
        <translation>Remover %1 das cópias</translation>
    </message>
    <message>
        <source>Keep JPEG</source>
        <translation>Manter JPEG</translation>
    </message>
    <message>
        <source>Copy JPEG photos as JPEG: the same compressed picture, without its metadata. Other photos are copied as PNG.</source>
        <translation>Copiar fotos JPEG como JPEG: a mesma imagem comprimida, sem seus metadados. As demais fotos são copiadas como PNG.</translation>
    </message>
    <message>
        <source>Keep format</source>
        <translation>Manter formato</translation>
    </message>
    <message>
        <source>Copy every photo in its own format (JPEG, PNG, WebP, HEIC, AVIF): the same coded picture, without its metadata, at about the source&apos;s size.</source>
        <translation>Copiar cada foto em seu próprio formato (JPEG, PNG, WebP, HEIC, AVIF): a mesma imagem codificada, sem seus metadados, com tamanho próximo ao do original.</translation>
    </message>
    <message>
        <source>Creates standard sRGB PNGs. Other metadata and auxiliary images are omitted. Source files stay in place.</source>
        <translation>Cria PNGs sRGB padrão. Outros metadados e imagens auxiliares são omitidos. Os arquivos de origem ficam onde estão.</translation>
    </message>
    <message>
        <source>Save verified copies…</source>
        <translation>Salvar cópias verificadas…</translation>
    </message>
    <message>
        <source>Write verified copies to a new folder</source>
        <translation>Gravar cópias verificadas em uma nova pasta</translation>
    </message>
    <message>
        <source>Export audit JSON…</source>
        <translation>Exportar JSON…</translation>
    </message>
    <message>
        <source>Save the audit manifest</source>
        <translation>Salvar o manifesto da auditoria</translation>
    </message>
    <message>
        <source>Export audit CSV…</source>
        <translation>Exportar CSV…</translation>
    </message>
    <message>
        <source>Save the audit as CSV</source>
        <translation>Salvar a auditoria como CSV</translation>
    </message>
    <message>
        <source>Compare prior JSON…</source>
        <translation>Comparar JSON anterior…</translation>
    </message>
    <message>
        <source>Compare a prior manifest with this audit</source>
        <translation>Comparar um manifesto anterior com esta auditoria</translation>
    </message>
    <message>
        <source>Changes since the prior audit</source>
        <translation>Mudanças desde a auditoria anterior</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>List the unreadable files and skipped copies</source>
        <translation>Listar os arquivos ilegíveis e as cópias ignoradas</translation>
    </message>
    <message>
        <source>Show copies</source>
        <translation>Mostrar cópias</translation>
    </message>
    <message>
        <source>Open the folder of the verified copies</source>
        <translation>Abrir a pasta das cópias verificadas</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Stop after the current image</source>
        <translation>Parar após a imagem atual</translation>
    </message>
    <message>
        <source>Audit afresh</source>
        <translation>Auditar de novo</translation>
    </message>
    <message>
        <source>Read every photo of this folder again</source>
        <translation>Ler de novo cada foto desta pasta</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progresso</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v de %m</translation>
    </message>
    <message>
        <source>Example photos</source>
        <translation>Fotos de exemplo</translation>
    </message>
    <message>
        <source>Audit stopped. The previous results stay: %1</source>
        <translation>Auditoria interrompida. Os resultados anteriores permanecem: %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Results of the previous audit, shown until the new one is done</source>
        <translation>Resultados da auditoria anterior, exibidos até a nova terminar</translation>
    </message>
    <message>
        <source>Open in map</source>
        <translation>Abrir no mapa</translation>
    </message>
    <message>
        <source>Unreadable files and skipped copies</source>
        <translation>Arquivos ilegíveis e cópias ignoradas</translation>
    </message>
    <message numerus="yes">
        <source>Showing all %n</source>
        <translation>
            <numerusform>%n foto exibida, todas</numerusform>
            <numerusform>Todas as %n fotos exibidas</numerusform>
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
        <translation>Valores separados por vírgulas (*.csv)</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder to audit.</source>
        <translation>“%1” não é uma pasta. Escolha uma pasta para auditar.</translation>
    </message>
    <message>
        <source>There is no folder “%1”. Choose a folder to audit.</source>
        <translation>Não existe a pasta “%1”. Escolha uma pasta para auditar.</translation>
    </message>
    <message>
        <source>“%1” is inside the audited folder “%2”, so its copies would be audited with the photos next time. Choose a folder outside it.</source>
        <translation>“%1” está dentro da pasta auditada “%2”, então suas cópias seriam auditadas com as fotos da próxima vez. Escolha uma pasta fora dela.</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder, or type the name of a new one.</source>
        <translation>“%1” não é uma pasta. Escolha uma pasta ou digite o nome de uma nova.</translation>
    </message>
    <message>
        <source>There is no folder “%1” to make “%2” in.</source>
        <translation>Não existe a pasta “%1” para criar “%2” nela.</translation>
    </message>
    <message>
        <source>Could not make the folder “%1”: %2.</source>
        <translation>Não foi possível criar a pasta “%1”: %2.</translation>
    </message>
    <message>
        <source>Choose a Folder to Audit</source>
        <translation>Escolher uma pasta para auditar</translation>
    </message>
    <message>
        <source>Choose Where to Save Verified Copies</source>
        <translation>Escolher onde salvar as cópias verificadas</translation>
    </message>
    <message>
        <source>Save Here</source>
        <translation>Salvar aqui</translation>
    </message>
    <message>
        <source>A new folder “Verified photos …” is made inside the folder you choose.</source>
        <translation>Uma nova pasta “Verified photos …” é criada dentro da pasta escolhida.</translation>
    </message>
    <message>
        <source>Stop Copying?</source>
        <translation>Parar a cópia?</translation>
    </message>
    <message>
        <source>Stop writing copies and close?</source>
        <translation>Parar de gravar cópias e fechar?</translation>
    </message>
    <message>
        <source>The images not reached yet will have no copy, and the folder will be marked as interrupted.</source>
        <translation>As imagens ainda não alcançadas ficarão sem cópia, e a pasta será marcada como interrompida.</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>Parar e fechar</translation>
    </message>
    <message>
        <source>Continue Copying</source>
        <translation>Continuar copiando</translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>No item matched: the manifest looks like one of another folder, or made with another key.</source>
        <translation>Nenhum item correspondeu: o manifesto parece ser de outra pasta, ou feito com outra chave.</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n arquivo</numerusform>
            <numerusform>%n arquivos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept as JPEG</source>
        <translation>
            <numerusform>%n mantida como JPEG</numerusform>
            <numerusform>%n mantidas como JPEG</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept their format</source>
        <translation>
            <numerusform>%n manteve o formato</numerusform>
            <numerusform>%n mantiveram o formato</numerusform>
        </translation>
    </message>
    <message>
        <source>these formats are audited only; Corvale cannot rebuild their pictures as copies</source>
        <translation>estes formatos são apenas auditados; o Corvale não consegue reconstruir suas imagens como cópias</translation>
    </message>
    <message numerus="yes">
        <source>%n images audited</source>
        <translation>
            <numerusform>%n imagem auditada</numerusform>
            <numerusform>%n imagens auditadas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unreadable</source>
        <translation>
            <numerusform>%n ilegível</numerusform>
            <numerusform>%n ilegíveis</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not audited</source>
        <translation>
            <numerusform>%n não auditado</numerusform>
            <numerusform>%n não auditados</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n read in part</source>
        <translation>
            <numerusform>%n lida em parte</numerusform>
            <numerusform>%n lidas em parte</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unchanged since the last audit</source>
        <translation>
            <numerusform>%n sem mudança desde a última auditoria</numerusform>
            <numerusform>%n sem mudança desde a última auditoria</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n verified copies</source>
        <translation>
            <numerusform>%n cópia verificada</numerusform>
            <numerusform>%n cópias verificadas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n ignorada</numerusform>
            <numerusform>%n ignoradas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Interrupted · %1 of %n verified copies</source>
        <translation>
            <numerusform>Interrompido · %1 de %n cópia verificada</numerusform>
            <numerusform>Interrompido · %1 de %n cópias verificadas</numerusform>
        </translation>
    </message>
    <message>
        <source>Copying %1 of %2…</source>
        <translation>Copiando %1 de %2…</translation>
    </message>
    <message numerus="yes">
        <source>%n differences compared by local item ID.</source>
        <translation>
            <numerusform>%n diferença, comparada por ID local do item.</numerusform>
            <numerusform>%n diferenças, comparadas por ID local do item.</numerusform>
        </translation>
    </message>
    <message>
        <source>Verified</source>
        <translation>Verificada</translation>
    </message>
    <message>
        <source>Source SHA-256  %1</source>
        <translation>Origem SHA-256  %1</translation>
    </message>
    <message>
        <source>Copy SHA-256  %1</source>
        <translation>Cópia SHA-256  %1</translation>
    </message>
    <message>
        <source>File  %1</source>
        <translation>Arquivo  %1</translation>
    </message>
    <message>
        <source>Format  %1, audited for its metadata; no copy is made</source>
        <translation>Formato  %1, auditado pelos metadados; nenhuma cópia é feita</translation>
    </message>
    <message>
        <source>Copy  %1</source>
        <translation>Cópia  %1</translation>
    </message>
    <message>
        <source>Copy  skipped: %1</source>
        <translation>Cópia  ignorada: %1</translation>
    </message>
    <message>
        <source>Since the prior manifest: %1</source>
        <translation>Desde o manifesto anterior: %1</translation>
    </message>
    <message>
        <source>new, not in it</source>
        <translation>novo, não consta nele</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 removido</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 adicionado</translation>
    </message>
    <message>
        <source>same fields, different bytes</source>
        <translation>mesmos campos, bytes diferentes</translation>
    </message>
    <message>
        <source>same photo, new copy</source>
        <translation>mesma foto, cópia nova</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>sem mudança</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Showing %1 of %2 · only %3</source>
        <translation>Exibindo %1 de %2 · só %3</translation>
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
        <translation>cópia verificada</translation>
    </message>
    <message>
        <source>no copy: the copy run was stopped before this photo</source>
        <translation>sem cópia: a cópia foi interrompida antes desta foto</translation>
    </message>
    <message>
        <source>copy skipped: %1</source>
        <translation>cópia ignorada: %1</translation>
    </message>
    <message>
        <source>no copy</source>
        <translation>sem cópia</translation>
    </message>
    <message>
        <source>%1 written to “%2”.</source>
        <translation>%1 gravado em “%2”.</translation>
    </message>
    <message numerus="yes">
        <source>%n photos changed</source>
        <translation>
            <numerusform>%n foto alterada</numerusform>
            <numerusform>%n fotos alteradas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a new copy</source>
        <translation>
            <numerusform>%n com cópia nova</numerusform>
            <numerusform>%n com cópia nova</numerusform>
        </translation>
    </message>
    <message>
        <source>The last comparison failed; these lines are from the one before it.</source>
        <translation>A última comparação falhou; estas linhas são da anterior.</translation>
    </message>
    <message>
        <source>%1 is no longer in the folder.</source>
        <translation>%1 não está mais na pasta.</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>ilegível</translation>
    </message>
    <message>
        <source>not audited</source>
        <translation>não auditado</translation>
    </message>
    <message>
        <source>read in part</source>
        <translation>lido em parte</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>ignorada</translation>
    </message>
    <message>
        <source>No changes to matched items.</source>
        <translation>Nenhuma mudança nos itens correspondentes.</translation>
    </message>
    <message>
        <source>Example audit</source>
        <translation>Auditoria de exemplo</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Resultados da auditoria</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>Lendo…</translation>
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
        <translation>Item %1</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>Ignorada: %1</translation>
    </message>
    <message>
        <source>The item ID: a keyed digest of the photo&apos;s path below the audited folder, which names the photo in reports without giving its name away. The table shows its first 12 characters; reports, comparisons and the copies&apos; names (Photo-&lt;item ID&gt;.png) use all 24.</source>
        <translation>O ID do item: um resumo com chave do caminho da foto abaixo da pasta auditada, que nomeia a foto nos relatórios sem revelar seu nome. A tabela mostra os 12 primeiros caracteres; relatórios, comparações e os nomes das cópias (Photo-&lt;item ID&gt;.png) usam os 24.</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Encontrado</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Cópia</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>Reading image metadata…</source>
        <translation>Lendo os metadados das imagens…</translation>
    </message>
    <message>
        <source>Writing copies and comparing decoded pixels…</source>
        <translation>Gravando cópias e comparando os pixels decodificados…</translation>
    </message>
    <message>
        <source>Choose a destination outside the scanned directory.</source>
        <translation>Escolha um destino fora da pasta auditada.</translation>
    </message>
    <message>
        <source>Manifest saved.</source>
        <translation>Manifesto salvo.</translation>
    </message>
    <message>
        <source>Stopping after the current image…</source>
        <translation>Parando após a imagem atual…</translation>
    </message>
    <message>
        <source>Audit stopped; the previous results stay.</source>
        <translation>Auditoria interrompida; os resultados anteriores permanecem.</translation>
    </message>
</context>
<context>
    <name>SummaryTile</name>
    <message>
        <source>Show only the photos with %1; again to show all</source>
        <translation>Mostrar só as fotos com %1; de novo para mostrar todas</translation>
    </message>
</context>
</TS>
